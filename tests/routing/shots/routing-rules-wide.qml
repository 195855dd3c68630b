import QtQuick
import Quolva.Routing

// The Routing Manager in a wide window: the column stops at 1120.
RoutingRulesScreen {
    width: 1400
    height: 1100
    rules: RoutingShotState {}
}
