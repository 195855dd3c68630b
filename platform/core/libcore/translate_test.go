package main

import (
	"encoding/json"
	"fmt"
	"strings"
	"testing"
)

func mustDecode(t *testing.T, text string) object {
	t.Helper()
	doc, err := decodeDocument(text)
	if err != nil {
		t.Fatalf("cannot decode %s: %v", text, err)
	}
	return doc
}

// canonical writes a document with sorted members, so two documents compare as text.
func canonical(t *testing.T, doc object) string {
	t.Helper()
	data, err := json.MarshalIndent(doc, "", "  ")
	if err != nil {
		t.Fatal(err)
	}
	return string(data)
}

func expectSame(t *testing.T, got object, wantText string) {
	t.Helper()
	if g, w := canonical(t, got), canonical(t, mustDecode(t, wantText)); g != w {
		t.Errorf("got\n%s\nwant\n%s", g, w)
	}
}

func expectError(t *testing.T, err error, want string) {
	t.Helper()
	if err == nil {
		t.Fatalf("no error, want one containing %q", want)
	}
	if !strings.Contains(err.Error(), want) {
		t.Fatalf("error %q, want one containing %q", err, want)
	}
}

func TestTranslateOutbound(t *testing.T) {
	mark := interfaceMark("wg-test")
	cases := []struct {
		name, in, want, reason string
	}{
		{name: "raw transport runs as tcp with its settings",
			in:   `{"protocol":"vmess","streamSettings":{"network":"raw","rawSettings":{"header":{"type":"none"}}}}`,
			want: `{"protocol":"vmess","streamSettings":{"network":"tcp","tcpSettings":{"header":{"type":"none"}}}}`},
		{name: "raw transport keeps tcp settings already there",
			in:   `{"protocol":"vmess","streamSettings":{"network":"raw","tcpSettings":{"a":1},"rawSettings":{"b":2}}}`,
			want: `{"protocol":"vmess","streamSettings":{"network":"tcp","tcpSettings":{"a":1}}}`},
		{name: "grpc transport refused",
			in: `{"protocol":"vless","streamSettings":{"network":"grpc"}}`, reason: `transport "grpc" is not available`},
		{name: "xhttp transport refused",
			in: `{"protocol":"vless","streamSettings":{"network":"XHTTP"}}`, reason: `transport "xhttp" is not available`},
		{name: "REALITY refused, never run in the clear",
			in: `{"protocol":"vless","streamSettings":{"security":"reality"}}`, reason: `security "reality" is not available`},
		{name: "certificate pinning refused",
			in:     `{"protocol":"trojan","streamSettings":{"security":"tls","tlsSettings":{"pinnedPeerCertificateChainSha256":["q83v"]}}}`,
			reason: "certificate pinning is not available"},
		{name: "empty pin lists are no pinning",
			in:   `{"protocol":"trojan","streamSettings":{"security":"tls","tlsSettings":{"serverName":"a.example","pinnedPeerCertSha256":"","pinnedPeerCertificatePublicKeySha256":[]}}}`,
			want: `{"protocol":"trojan","streamSettings":{"security":"tls","tlsSettings":{"serverName":"a.example","pinnedPeerCertSha256":"","pinnedPeerCertificatePublicKeySha256":[]}}}`},
		{name: "security none drops the TLS members",
			in:   `{"protocol":"vmess","streamSettings":{"security":"none","tlsSettings":{"serverName":"a"}}}`,
			want: `{"protocol":"vmess","streamSettings":{}}`},
		{name: "websocket host becomes the Host header",
			in:   `{"protocol":"vmess","streamSettings":{"network":"ws","wsSettings":{"path":"/p","host":"cdn.example"}}}`,
			want: `{"protocol":"vmess","streamSettings":{"network":"ws","wsSettings":{"path":"/p","headers":{"Host":"cdn.example"}}}}`},
		{name: "websocket Host header already given wins",
			in:   `{"protocol":"vmess","streamSettings":{"network":"ws","wsSettings":{"host":"b","headers":{"Host":"a"}}}}`,
			want: `{"protocol":"vmess","streamSettings":{"network":"ws","wsSettings":{"headers":{"Host":"a"}}}}`},
		{name: "interface becomes its reserved mark, fast open a flag",
			in:   `{"protocol":"freedom","streamSettings":{"sockopt":{"interface":" wg-test ","tcpFastOpen":256}}}`,
			want: fmt.Sprintf(`{"protocol":"freedom","streamSettings":{"sockopt":{"mark":%d,"tcpFastOpen":true}}}`, mark)},
		{name: "fast open zero is off",
			in:   `{"protocol":"vmess","streamSettings":{"sockopt":{"tcpFastOpen":0}}}`,
			want: `{"protocol":"vmess","streamSettings":{"sockopt":{"tcpFastOpen":false}}}`},
		{name: "dialer proxy becomes proxy settings",
			in:   `{"protocol":"vmess","streamSettings":{"sockopt":{"dialerProxy":"chain"}}}`,
			want: `{"protocol":"vmess","proxySettings":{"tag":"chain"},"streamSettings":{"sockopt":{}}}`},
		{name: "null socket options removed",
			in:   `{"protocol":"socks","streamSettings":{"sockopt":null}}`,
			want: `{"protocol":"socks","streamSettings":{}}`},
		{name: "freedom strategies map to the nearest one",
			in:   `{"protocol":"freedom","settings":{"domainStrategy":"ForceIPv4","fragment":{"packets":"tlshello"},"noises":[]}}`,
			want: `{"protocol":"freedom","settings":{"domainStrategy":"UseIPv4"}}`},
		{name: "freedom dual-stack strategy becomes UseIP",
			in:   `{"protocol":"freedom","settings":{"domainStrategy":"ForceIPv6v4"}}`,
			want: `{"protocol":"freedom","settings":{"domainStrategy":"UseIP"}}`},
		{name: "freedom AsIs stays",
			in:   `{"protocol":"freedom","settings":{"domainStrategy":"AsIs"}}`,
			want: `{"protocol":"freedom","settings":{"domainStrategy":"AsIs"}}`},
		{name: "VLESS flow refused",
			in:     `{"protocol":"vless","settings":{"vnext":[{"users":[{"id":"u","flow":"xtls-rprx-vision"}]}]}}`,
			reason: `VLESS flow "xtls-rprx-vision" is not available`},
		{name: "VLESS empty flow and encryption become the plain form",
			in:   `{"protocol":"VLESS","settings":{"vnext":[{"users":[{"id":"u","flow":" ","encryption":""}]}]}}`,
			want: `{"protocol":"VLESS","settings":{"vnext":[{"users":[{"id":"u","encryption":"none"}]}]}}`},
		{name: "VLESS encryption refused",
			in:     `{"protocol":"vless","settings":{"vnext":[{"users":[{"id":"u","encryption":"mlkem768x25519plus"}]}]}}`,
			reason: `VLESS encryption "mlkem768x25519plus" is not available`},
		{name: "trojan flow dropped",
			in:   `{"protocol":"trojan","settings":{"servers":[{"password":"p","flow":""}]}}`,
			want: `{"protocol":"trojan","settings":{"servers":[{"password":"p"}]}}`},
		{name: "shadowsocks 2022 cipher refused",
			in:     `{"protocol":"shadowsocks","settings":{"servers":[{"method":"2022-blake3-aes-128-gcm"}]}}`,
			reason: `shadowsocks method "2022-blake3-aes-128-gcm" is not available`},
		{name: "shadowsocks AEAD cipher runs",
			in:   `{"protocol":"shadowsocks","settings":{"servers":[{"method":"AES-256-GCM"}]}}`,
			want: `{"protocol":"shadowsocks","settings":{"servers":[{"method":"AES-256-GCM"}]}}`},
		{name: "hysteria2 refused",
			in: `{"protocol":"hysteria2","settings":{}}`, reason: `protocol "hysteria2" is not available`},
		{name: "wireguard refused",
			in: `{"protocol":"wireguard"}`, reason: `protocol "wireguard" is not available`},
		{name: "mux keeps what this core knows",
			in:   `{"protocol":"vmess","mux":{"enabled":true,"concurrency":8,"xudpConcurrency":16,"xudpProxyUDP443":"reject"}}`,
			want: `{"protocol":"vmess","mux":{"enabled":true,"concurrency":8}}`},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			ob := mustDecode(t, c.in)
			reason := (&translator{}).translateOutbound(ob)
			if c.reason != "" {
				if reason != c.reason {
					t.Fatalf("reason %q, want %q", reason, c.reason)
				}
				return
			}
			if reason != "" {
				t.Fatalf("refused: %s", reason)
			}
			expectSame(t, ob, c.want)
		})
	}
}

const hysteriaRefusal = `outbound "hy" (hysteria2) cannot run in this core: protocol "hysteria2" is not available`

func TestTranslateDocument(t *testing.T) {
	cases := []struct {
		name string
		mode buildMode
		in   string
		want string // the whole document after translation, or
		err  string // part of the refusal
	}{
		{name: "an unrunnable outbound nothing needs is left out",
			mode: modeRun,
			in: `{"observatory":{},"burstObservatory":{},"fakedns":[],"metrics":{},
				"outbounds":[{"tag":"proxy","protocol":"vmess"},{"tag":"hy","protocol":"hysteria2"},{"tag":"direct","protocol":"freedom"}],
				"routing":{"domainMatcher":"hybrid","rules":[{"ruleTag":"r","outboundTag":"direct","ip":["10.0.0.0/8"]}],
					"balancers":[{"tag":"b","selector":["proxy"],"strategy":{"type":"leastPing"},"fallbackTag":"direct"}]}}`,
			want: `{"outbounds":[{"tag":"proxy","protocol":"vmess"},{"tag":"direct","protocol":"freedom"}],
				"routing":{"rules":[{"type":"field","outboundTag":"direct","ip":["10.0.0.0/8"]}],"balancers":[{"tag":"b","selector":["proxy"]}]},
				"stats":{},"policy":{"system":{"statsOutboundUplink":true,"statsOutboundDownlink":true}}}`},
		{name: "run mode keeps the policy it is given",
			mode: modeRun,
			in:   `{"outbounds":[{"protocol":"vmess"}],"policy":{"levels":{"0":{"handshake":4}},"system":{"statsInboundUplink":true}}}`,
			want: `{"outbounds":[{"protocol":"vmess"}],"stats":{},"policy":{"levels":{"0":{"handshake":4}},
				"system":{"statsInboundUplink":true,"statsOutboundUplink":true,"statsOutboundDownlink":true}}}`},
		{name: "a rule routing to a removed outbound refuses the document",
			mode: modeRun,
			in: `{"outbounds":[{"tag":"proxy","protocol":"vmess"},{"tag":"hy","protocol":"hysteria2"}],
				"routing":{"rules":[{"outboundTag":"hy","domain":["a.example"]}]}}`,
			err: hysteriaRefusal},
		{name: "another proxy stands in for a removed first outbound",
			mode: modeRun,
			in:   `{"outbounds":[{"tag":"hy","protocol":"hysteria2"},{"tag":"backup","protocol":"trojan"}]}`,
			want: `{"outbounds":[{"tag":"backup","protocol":"trojan"}],"stats":{},
				"policy":{"system":{"statsOutboundUplink":true,"statsOutboundDownlink":true}}}`},
		{name: "a direct outbound never stands in for a removed first one",
			mode: modeRun,
			in:   `{"outbounds":[{"tag":"hy","protocol":"hysteria2"},{"tag":"direct","protocol":"freedom"}]}`,
			err:  hysteriaRefusal},
		{name: "nothing left to run",
			mode: modeRun,
			in:   `{"outbounds":[{"protocol":"wireguard"}]}`,
			err:  `outbound "(untagged)" (wireguard) cannot run in this core`},
		{name: "an outbound dialing through a removed one refuses the document",
			mode: modeRun,
			in:   `{"outbounds":[{"tag":"proxy","protocol":"vmess","proxySettings":{"tag":"hy"}},{"tag":"hy","protocol":"hysteria2"}]}`,
			err:  hysteriaRefusal},
		{name: "a balancer whose every member is removed refuses the document",
			mode: modeRun,
			in: `{"outbounds":[{"tag":"proxy","protocol":"vmess"},{"tag":"hy","protocol":"hysteria2"}],
				"routing":{"balancers":[{"tag":"b","selector":["h"]}]}}`,
			err: hysteriaRefusal},
		{name: "a balancer with a member left runs without the removed ones",
			mode: modeRun,
			in: `{"outbounds":[{"tag":"proxy-1","protocol":"vmess"},{"tag":"proxy-2","protocol":"hysteria2"}],
				"routing":{"balancers":[{"tag":"b","selector":["proxy-"]}]}}`,
			want: `{"outbounds":[{"tag":"proxy-1","protocol":"vmess"}],"routing":{"balancers":[{"tag":"b","selector":["proxy-"]}]},
				"stats":{},"policy":{"system":{"statsOutboundUplink":true,"statsOutboundDownlink":true}}}`},
		{name: "inbounds this core lacks are left out, sniffing keeps its two sniffers",
			mode: modeRun,
			in: `{"outbounds":[{"protocol":"vmess"}],"inbounds":[{"protocol":"tun"},
				{"protocol":"socks","port":10808,"sniffing":{"enabled":true,"destOverride":["http","tls","quic","fakedns"],"routeOnly":true,"metadataOnly":false,"domainsExcluded":["x"]}},
				{"protocol":"vless","streamSettings":{"network":"grpc"}}]}`,
			want: `{"outbounds":[{"protocol":"vmess"}],"inbounds":[{"protocol":"socks","port":10808,"sniffing":{"enabled":true,"destOverride":["http","tls"]}}],
				"stats":{},"policy":{"system":{"statsOutboundUplink":true,"statsOutboundDownlink":true}}}`},
		{name: "measuring drops everything but the outbounds",
			mode: modeMeasure,
			in: `{"log":{"loglevel":"debug"},"api":{},"stats":{},"reverse":{},"inbounds":[{"protocol":"socks"}],
				"outbounds":[{"tag":"proxy","protocol":"vmess"},{"tag":"hy","protocol":"hysteria2"}],
				"routing":{"rules":[{"outboundTag":"hy"}]}}`,
			want: `{"outbounds":[{"tag":"proxy","protocol":"vmess"}]}`},
		{name: "measuring an unrunnable outbound is refused",
			mode: modeMeasure,
			in:   `{"outbounds":[{"tag":"hy","protocol":"hysteria2"},{"tag":"proxy","protocol":"vmess"}]}`,
			err:  hysteriaRefusal},
		{name: "DNS servers in forms this core reads",
			mode: modeMeasure,
			in: `{"outbounds":[{"protocol":"vmess"}],"dns":{"servers":["fakedns","tcp://1.1.1.1/",{"address":"tcp+local://8.8.8.8","domains":["a"]},
				{"address":"fakedns"},"localhost",53],"hosts":{"a.example":["1.2.3.4","5.6.7.8"],"b.example":[],"c.example":"9.9.9.9"},
				"queryStrategy":"UseIPv4","disableFallback":true,"disableFallbackIfMatch":true}}`,
			want: `{"outbounds":[{"protocol":"vmess"}],"dns":{"servers":["1.1.1.1",{"address":"8.8.8.8","domains":["a"]},"localhost",53],
				"hosts":{"a.example":"1.2.3.4","c.example":"9.9.9.9"}}}`},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			doc := mustDecode(t, c.in)
			err := translate(doc, c.mode)
			if c.err != "" {
				expectError(t, err, c.err)
				return
			}
			if err != nil {
				t.Fatalf("refused: %v", err)
			}
			expectSame(t, doc, c.want)
		})
	}
}

func TestDecodeDocument(t *testing.T) {
	doc, err := decodeDocument("// a comment\n{\"big\": 12345678901234567890, /* inline */ \"f\": 0.1}")
	if err != nil {
		t.Fatal(err)
	}
	data, _ := json.Marshal(doc)
	if got, want := string(data), `{"big":12345678901234567890,"f":0.1}`; got != want {
		t.Errorf("got %s, want %s", got, want)
	}
	for _, text := range []string{"null", "[]", `"text"`, "{", ""} {
		if _, err := decodeDocument(text); err == nil {
			t.Errorf("%q decoded without an error", text)
		}
	}
}

func TestDataListNames(t *testing.T) {
	doc := mustDecode(t, `{"routing":{"rules":[{"ip":["geoip:cn","geoip:private","10.0.0.0/8"]},
		{"domain":["geosite:google@ads","geosite: category-ads-all ","domain:x.example"]}]},
		"dns":{"servers":[{"expectIPs":["geoip:ir"]}]}}`)
	ip, site := map[string]bool{}, map[string]bool{}
	dataListNames(doc, ip, site)
	if got, want := fmt.Sprint(ip), "map[CN:true IR:true PRIVATE:true]"; got != want {
		t.Errorf("geoip lists %s, want %s", got, want)
	}
	if got, want := fmt.Sprint(site), "map[CATEGORY-ADS-ALL:true GOOGLE:true]"; got != want {
		t.Errorf("geosite lists %s, want %s", got, want)
	}
}

// What the translation writes is a document this core builds.
func TestTranslatedDocumentBuilds(t *testing.T) {
	text := `{
		"log": {"loglevel": "warning"},
		"inbounds": [{"tag": "socks", "protocol": "socks", "listen": "127.0.0.1", "port": 10808,
			"settings": {"udp": true}, "sniffing": {"enabled": true, "destOverride": ["http", "tls", "quic"], "routeOnly": true}}],
		"outbounds": [
			{"tag": "proxy", "protocol": "vless", "settings": {"vnext": [{"address": "127.0.0.1", "port": 443,
				"users": [{"id": "27848739-7e62-4138-9fd3-098a63964b6b", "encryption": "", "flow": ""}]}]},
				"streamSettings": {"network": "raw", "security": "tls", "tlsSettings": {"serverName": "a.example"},
					"sockopt": {"tcpFastOpen": 1}},
				"mux": {"enabled": false, "xudpConcurrency": 16}},
			{"tag": "hy", "protocol": "hysteria2", "settings": {}},
			{"tag": "direct", "protocol": "freedom", "settings": {"domainStrategy": "ForceIPv4"},
				"streamSettings": {"sockopt": {"interface": "lo"}}},
			{"tag": "block", "protocol": "blackhole"}],
		"routing": {"domainStrategy": "AsIs", "domainMatcher": "hybrid",
			"rules": [{"ruleTag": "lan", "ip": ["10.0.0.0/8"], "outboundTag": "direct"}]},
		"dns": {"servers": ["tcp://1.1.1.1", "fakedns"], "queryStrategy": "UseIPv4"}
	}`
	config, doc, err := buildConfig(text, modeRun, false)
	if err != nil {
		t.Fatalf("the core refused the translated document: %v", err)
	}
	if got := len(config.Outbound); got != 3 {
		t.Errorf("%d outbounds built, want 3", got)
	}
	if got := len(objects(doc["outbounds"])); got != 3 {
		t.Errorf("%d outbounds in the document, want 3", got)
	}
}
