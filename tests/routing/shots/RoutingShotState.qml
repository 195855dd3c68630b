import QtQuick

// A stand-in for RoutingRulesState in the screenshots: rules in two lists.
QtObject {
    property string domainStrategy: "IPIfNonMatch"
    property string strategyDescription: "Resolve IP only if domain doesn't match (recommended)"
    property var strategyChoices: ["AsIs", "IPIfNonMatch", "IPOnDemand"]
    property var cards: [
        { list: 0, countText: "3 rules", rules: [
            { matcher: "geoIp", value: "private" },
            { matcher: "domain", value: "bank.example.com" },
            { matcher: "geoSite", value: "category-gov-vn-with-a-rather-long-list-name-that-is-cut" } ] },
        { list: 1, countText: "1 rules", rules: [ { matcher: "full", value: "streaming.example.org" } ] },
        { list: 2, countText: "", rules: [] }
    ]
    function chooseStrategy(s) {}
    function addRule(list) {}
    function removeRule(list, index) {}
}
