import QtQuick
import Quolva.Routing

// The Routing Manager with rules in the Direct and Via VPN cards and an empty Block card.
RoutingRulesScreen {
    width: 420
    height: 1300
    rules: RoutingShotState {}
}
