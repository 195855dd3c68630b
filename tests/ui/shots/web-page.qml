import QtQuick
import Quolva.Ui

WebPageScreen {
    width: 420
    height: 760
    property int settleMs: 2500
    titleName: "Quolva"
    subtitleName: "quolva.example"
    url: "data:text/html,<html><body style='font-family:sans-serif'><div id='page-header'>HEADER</div><div id='main-container' style='padding-top:80px'><h2>Help</h2><p>An in-app page.</p></div></body></html>"
}
