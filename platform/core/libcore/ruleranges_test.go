package main

import (
	"encoding/json"
	"testing"
)

func TestRangesInsideOthersLeftOut(t *testing.T) {
	cases := []struct{ in, want string }{
		{`["10.1.0.0/16","10.0.0.0/8","10.200.3.4","192.168.0.0/16"]`, `["10.0.0.0/8","192.168.0.0/16"]`},
		{`["10.0.0.0/8","10.0.0.0/8","10.0.0.0/8"]`, `["10.0.0.0/8"]`},
		{`["fc00::/7","fd12::1","fe80::/10","2001:db8::/32","2001:db8:1::/48"]`, `["fc00::/7","fe80::/10","2001:db8::/32"]`},
		// Neighbours, both families, list names and forms not read are kept.
		{`["10.0.0.0/9","10.128.0.0/9","0.0.0.0/0","::/0","geoip:cn","::ffff:10.1.0.0/112","10.0.0.0/33",7]`,
			`["0.0.0.0/0","::/0","geoip:cn","::ffff:10.1.0.0/112","10.0.0.0/33",7]`},
		{`["1.2.3.4","1.2.3.5"]`, `["1.2.3.4","1.2.3.5"]`},
	}
	for _, c := range cases {
		var list []interface{}
		if err := json.Unmarshal([]byte(c.in), &list); err != nil {
			t.Fatal(err)
		}
		got, _ := json.Marshal(withoutNestedRanges(list))
		if string(got) != c.want {
			t.Errorf("%s: got %s, want %s", c.in, got, c.want)
		}
	}
}

func TestRuleWithRangesInsideOthersRoutesTheOuterRange(t *testing.T) {
	instance, err := startWithRules(t, `[
		{"type":"field","source":["192.168.0.0/16","192.168.5.0/24"],"outboundTag":"block"},
		{"type":"field","ip":["10.0.0.0/8","10.1.0.0/16","2001:db8::/32","2001:db8:5::/48"],"outboundTag":"direct"}]`)
	if err != nil {
		t.Fatal(err)
	}
	defer instance.Close()
	cases := []struct{ source, target, want string }{
		{"172.16.0.1", "10.1.0.1", "direct"},
		{"172.16.0.1", "10.2.0.1", "direct"},
		{"172.16.0.1", "10.255.255.255", "direct"},
		{"172.16.0.1", "2001:db8:6::1", "direct"},
		{"172.16.0.1", "11.0.0.1", ""},
		{"192.168.9.1", "11.0.0.1", "block"},
	}
	for _, c := range cases {
		if got := pickRoute(t, instance, c.source, c.target); got != c.want {
			t.Errorf("%s -> %s: routed to %q, want %q", c.source, c.target, got, c.want)
		}
	}
}
