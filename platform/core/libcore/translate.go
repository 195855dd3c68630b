package main

// The app writes configuration documents for a newer family of proxy cores. This
// file turns such a document into one that the v2ray 4.34 core runs: members it
// does not know are dropped or mapped to their nearest equivalent, and outbounds
// that it cannot run are removed, unless something depends on them, in which case
// the document is refused with a clear message. Nothing is silently weakened: an
// outbound whose security the core cannot provide (REALITY, certificate pinning,
// VLESS flows) is refused, never run in the clear.

import (
	"bytes"
	"encoding/json"
	"fmt"
	"io"
	"strings"

	json_reader "v2ray.com/core/infra/conf/json"
)

type object = map[string]interface{}

type buildMode int

const (
	modeRun     buildMode = iota // the connection: inbounds, routing, traffic counters
	modeMeasure                  // a delay probe: the proxy outbound alone, nothing listening
)

// unrunnable marks an outbound that this core cannot run, with the reason.
type unrunnable struct {
	tag, protocol, reason string
}

func (u unrunnable) message() string {
	name := u.tag
	if name == "" {
		name = "(untagged)"
	}
	return fmt.Sprintf("outbound %q (%s) cannot run in this core: %s", name, u.protocol, u.reason)
}

// decodeDocument reads a JSON document the way the core does (comments allowed)
// and keeps numbers exact.
func decodeDocument(text string) (object, error) {
	var raw bytes.Buffer
	if _, err := io.Copy(&raw, &json_reader.Reader{Reader: strings.NewReader(text)}); err != nil {
		return nil, err
	}
	dec := json.NewDecoder(&raw)
	dec.UseNumber()
	var doc object
	if err := dec.Decode(&doc); err != nil {
		return nil, err
	}
	if doc == nil {
		return nil, fmt.Errorf("the configuration is not a JSON object")
	}
	return doc, nil
}

func str(v interface{}) string {
	s, _ := v.(string)
	return s
}

func lower(v interface{}) string { return strings.ToLower(strings.TrimSpace(str(v))) }

func objects(v interface{}) []object {
	list, _ := v.([]interface{})
	out := make([]object, 0, len(list))
	for _, item := range list {
		if o, ok := item.(object); ok {
			out = append(out, o)
		}
	}
	return out
}

// isProxyProtocol tells the outbounds that carry traffic to a server from the
// local helpers (direct, block, DNS).
func isProxyProtocol(protocol string) bool {
	switch protocol {
	case "", "freedom", "blackhole", "dns":
		return false
	}
	return true
}

var supportedInbounds = map[string]bool{
	"socks": true, "http": true, "dokodemo-door": true, "shadowsocks": true,
	"vless": true, "vmess": true, "trojan": true, "mtproto": true,
}

var supportedCiphers = map[string]bool{
	"aes-128-gcm": true, "aead_aes_128_gcm": true, "aes-256-gcm": true, "aead_aes_256_gcm": true,
	"chacha20-poly1305": true, "aead_chacha20_poly1305": true, "chacha20-ietf-poly1305": true,
	"none": true, "plain": true,
}

// translateStream adapts streamSettings in place; a non-empty result is the reason
// the stream cannot be built.
func translateStream(ss object, tr *translator) string {
	switch network := lower(ss["network"]); network {
	case "", "tcp":
	case "raw":
		ss["network"] = "tcp"
		if _, has := ss["tcpSettings"]; !has && ss["rawSettings"] != nil {
			ss["tcpSettings"] = ss["rawSettings"]
		}
	case "ws", "websocket", "kcp", "mkcp", "http", "h2", "quic", "ds", "domainsocket":
	default:
		return fmt.Sprintf("transport %q is not available", network)
	}
	delete(ss, "rawSettings")

	switch security := lower(ss["security"]); security {
	case "", "none":
		delete(ss, "security")
		delete(ss, "tlsSettings")
	case "tls":
		if tls, ok := ss["tlsSettings"].(object); ok {
			for _, pin := range []string{"pinnedPeerCertSha256", "pinnedPeerCertificateChainSha256",
				"pinnedPeerCertificatePublicKeySha256"} {
				if v, has := tls[pin]; has && v != nil && fmt.Sprint(v) != "" && fmt.Sprint(v) != "[]" {
					return "certificate pinning is not available"
				}
			}
		}
	default:
		return fmt.Sprintf("security %q is not available", security)
	}

	if ws, ok := ss["wsSettings"].(object); ok {
		if host := str(ws["host"]); host != "" {
			headers, _ := ws["headers"].(object)
			if headers == nil {
				headers = object{}
				ws["headers"] = headers
			}
			if _, has := headers["Host"]; !has {
				headers["Host"] = host
			}
		}
		delete(ws, "host")
	}

	if sockopt, ok := ss["sockopt"].(object); ok {
		if iface := strings.TrimSpace(str(sockopt["interface"])); iface != "" {
			sockopt["mark"] = json.Number(fmt.Sprint(interfaceMark(iface)))
		}
		delete(sockopt, "interface")
		if n, ok := sockopt["tcpFastOpen"].(json.Number); ok {
			v, _ := n.Int64()
			sockopt["tcpFastOpen"] = v > 0
		}
		if dialer := str(sockopt["dialerProxy"]); dialer != "" {
			tr.dialerProxy = dialer
		}
		delete(sockopt, "dialerProxy")
	} else if v, has := ss["sockopt"]; has && v == nil {
		delete(ss, "sockopt")
	}
	return ""
}

type translator struct {
	mode        buildMode
	dropped     []unrunnable
	dialerProxy string // set by translateStream for the outbound at hand
}

// translateOutbound adapts one outbound in place; a non-empty result is the
// reason it cannot run.
func (tr *translator) translateOutbound(ob object) string {
	protocol := lower(ob["protocol"])
	settings, _ := ob["settings"].(object)
	switch protocol {
	case "freedom":
		if settings != nil {
			ds := lower(settings["domainStrategy"])
			switch {
			case ds == "forceipv4" || ds == "useipv4":
				settings["domainStrategy"] = "UseIPv4"
			case ds == "forceipv6" || ds == "useipv6":
				settings["domainStrategy"] = "UseIPv6"
			case strings.HasPrefix(ds, "forceip") || strings.HasPrefix(ds, "useip"):
				settings["domainStrategy"] = "UseIP"
			}
			delete(settings, "fragment")
			delete(settings, "noises")
		}
	case "blackhole", "dns", "socks", "http", "vmess":
	case "vless":
		for _, vnext := range objects(settings["vnext"]) {
			for _, user := range objects(vnext["users"]) {
				if flow := strings.TrimSpace(str(user["flow"])); flow != "" {
					return fmt.Sprintf("VLESS flow %q is not available", flow)
				}
				delete(user, "flow")
				switch enc := lower(user["encryption"]); enc {
				case "", "none":
					user["encryption"] = "none"
				default:
					return fmt.Sprintf("VLESS encryption %q is not available", enc)
				}
			}
		}
	case "trojan":
		for _, server := range objects(settings["servers"]) {
			delete(server, "flow")
		}
	case "shadowsocks":
		for _, server := range objects(settings["servers"]) {
			if method := lower(server["method"]); !supportedCiphers[method] {
				return fmt.Sprintf("shadowsocks method %q is not available", str(server["method"]))
			}
		}
	default:
		return fmt.Sprintf("protocol %q is not available", str(ob["protocol"]))
	}

	tr.dialerProxy = ""
	if ss, ok := ob["streamSettings"].(object); ok {
		if reason := translateStream(ss, tr); reason != "" {
			return reason
		}
	}
	if tr.dialerProxy != "" {
		if _, has := ob["proxySettings"].(object); !has {
			ob["proxySettings"] = object{"tag": tr.dialerProxy}
		}
	}
	if mux, ok := ob["mux"].(object); ok {
		delete(mux, "xudpConcurrency")
		delete(mux, "xudpProxyUDP443")
	}
	return ""
}

func translateInbound(in object) bool {
	if !supportedInbounds[lower(in["protocol"])] {
		return false
	}
	if sniffing, ok := in["sniffing"].(object); ok {
		// This core always uses what it sniffs as the destination; it knows only the
		// HTTP and TLS sniffers.
		kept := []interface{}{}
		for _, item := range toList(sniffing["destOverride"]) {
			switch lower(item) {
			case "http", "tls", "https", "ssl":
				kept = append(kept, item)
			}
		}
		sniffing["destOverride"] = kept
		delete(sniffing, "routeOnly")
		delete(sniffing, "metadataOnly")
		delete(sniffing, "domainsExcluded")
	}
	if ss, ok := in["streamSettings"].(object); ok {
		if reason := translateStream(ss, &translator{}); reason != "" {
			return false
		}
	}
	return true
}

func toList(v interface{}) []interface{} {
	switch t := v.(type) {
	case []interface{}:
		return t
	case string:
		return []interface{}{t}
	}
	return nil
}

func translateDNS(dns object) {
	fix := func(address string) (string, bool) {
		switch {
		case address == "fakedns":
			return "", false
		case strings.HasPrefix(address, "tcp://"), strings.HasPrefix(address, "tcp+local://"):
			rest := address[strings.Index(address, "://")+3:]
			return strings.TrimSuffix(rest, "/"), true
		}
		return address, true
	}
	var servers []interface{}
	for _, s := range toList(dns["servers"]) {
		switch t := s.(type) {
		case string:
			if a, ok := fix(t); ok {
				servers = append(servers, a)
			}
		case object:
			if a, ok := fix(str(t["address"])); ok {
				t["address"] = a
				servers = append(servers, t)
			}
		default:
			servers = append(servers, s)
		}
	}
	if _, has := dns["servers"]; has {
		dns["servers"] = servers
	}
	if hosts, ok := dns["hosts"].(object); ok {
		for name, v := range hosts {
			if list, ok := v.([]interface{}); ok {
				if len(list) == 0 {
					delete(hosts, name)
				} else {
					hosts[name] = list[0]
				}
			}
		}
	}
	delete(dns, "queryStrategy")
	delete(dns, "disableFallback")
	delete(dns, "disableFallbackIfMatch")
}

// translate adapts a decoded document in place for the mode. For modeMeasure the
// outbound to measure must already be the first one.
func translate(doc object, mode buildMode) error {
	tr := &translator{mode: mode}
	for _, key := range []string{"observatory", "burstObservatory", "fakedns", "metrics"} {
		delete(doc, key)
	}

	// Outbounds.
	list, _ := doc["outbounds"].([]interface{})
	kept := make([]interface{}, 0, len(list))
	keptTags := []string{}
	firstDropped := false
	for i, item := range list {
		ob, ok := item.(object)
		if !ok {
			kept = append(kept, item) // the core reports it
			continue
		}
		if reason := tr.translateOutbound(ob); reason != "" {
			u := unrunnable{tag: str(ob["tag"]), protocol: str(ob["protocol"]), reason: reason}
			if mode == modeMeasure && i == 0 {
				return fmt.Errorf("%s", u.message())
			}
			tr.dropped = append(tr.dropped, u)
			if i == 0 {
				firstDropped = true
			}
			continue
		}
		kept = append(kept, ob)
		keptTags = append(keptTags, str(ob["tag"]))
	}
	if list != nil {
		doc["outbounds"] = kept
	}
	if len(tr.dropped) > 0 {
		if err := tr.checkDropped(doc, kept, keptTags, firstDropped); err != nil {
			return err
		}
	}

	// Inbounds: those this core has no handler for are not needed by the app.
	if mode == modeMeasure {
		delete(doc, "inbounds")
	} else if ins, ok := doc["inbounds"].([]interface{}); ok {
		out := make([]interface{}, 0, len(ins))
		for _, item := range ins {
			in, ok := item.(object)
			if !ok || translateInbound(in) {
				out = append(out, item)
			}
		}
		doc["inbounds"] = out
	}

	if routing, ok := doc["routing"].(object); ok {
		for _, rule := range objects(routing["rules"]) {
			if _, has := rule["type"]; !has {
				rule["type"] = "field"
			}
			delete(rule, "ruleTag")
			for _, key := range []string{"ip", "source"} {
				if list, ok := rule[key].([]interface{}); ok {
					rule[key] = withoutNestedRanges(list)
				}
			}
		}
		delete(routing, "domainMatcher")
		for _, b := range objects(routing["balancers"]) {
			// This core picks at random among the selected outbounds; it has no
			// health-based strategies and no fallback.
			delete(b, "strategy")
			delete(b, "fallbackTag")
		}
	}
	if dns, ok := doc["dns"].(object); ok {
		translateDNS(dns)
	}

	switch mode {
	case modeMeasure:
		for _, key := range []string{"routing", "stats", "api", "reverse", "log"} {
			delete(doc, key)
		}
	case modeRun:
		// The traffic totals come from the outbound counters.
		doc["stats"] = object{}
		policy, _ := doc["policy"].(object)
		if policy == nil {
			policy = object{}
			doc["policy"] = policy
		}
		system, _ := policy["system"].(object)
		if system == nil {
			system = object{}
			policy["system"] = system
		}
		system["statsOutboundUplink"] = true
		system["statsOutboundDownlink"] = true
	}
	return nil
}

// checkDropped refuses the document when a removed outbound is still needed.
func (tr *translator) checkDropped(doc object, kept []interface{}, keptTags []string, firstDropped bool) error {
	droppedByTag := map[string]unrunnable{}
	for _, u := range tr.dropped {
		if u.tag != "" {
			droppedByTag[u.tag] = u
		}
	}
	if len(kept) == 0 {
		return fmt.Errorf("%s", tr.dropped[0].message())
	}
	if firstDropped {
		// The first outbound takes all traffic that no rule routes; another proxy may
		// stand in for it, a direct or blocking outbound may not.
		first, _ := kept[0].(object)
		if first == nil || !isProxyProtocol(lower(first["protocol"])) {
			return fmt.Errorf("%s", tr.dropped[0].message())
		}
	}
	for _, item := range kept {
		ob, _ := item.(object)
		if ps, ok := ob["proxySettings"].(object); ok {
			if u, gone := droppedByTag[str(ps["tag"])]; gone {
				return fmt.Errorf("%s", u.message())
			}
		}
	}
	routing, _ := doc["routing"].(object)
	if routing == nil || tr.mode == modeMeasure {
		return nil
	}
	for _, rule := range objects(routing["rules"]) {
		if u, gone := droppedByTag[str(rule["outboundTag"])]; gone {
			return fmt.Errorf("%s", u.message())
		}
	}
	for _, b := range objects(routing["balancers"]) {
		selectors := toList(b["selector"])
		matches := func(tag string) bool {
			for _, s := range selectors {
				if p := str(s); p != "" && strings.HasPrefix(tag, p) {
					return true
				}
			}
			return false
		}
		alive := false
		for _, tag := range keptTags {
			if matches(tag) {
				alive = true
				break
			}
		}
		if !alive {
			for _, u := range tr.dropped {
				if matches(u.tag) {
					return fmt.Errorf("%s", u.message())
				}
			}
		}
	}
	return nil
}

// dataListNames collects the geoip and geosite list names a document uses.
func dataListNames(v interface{}, ip, site map[string]bool) {
	switch t := v.(type) {
	case string:
		if strings.HasPrefix(t, "geoip:") {
			ip[strings.ToUpper(t[len("geoip:"):])] = true
		} else if strings.HasPrefix(t, "geosite:") {
			name := t[len("geosite:"):]
			if i := strings.Index(name, "@"); i >= 0 {
				name = name[:i]
			}
			site[strings.ToUpper(strings.TrimSpace(name))] = true
		}
	case []interface{}:
		for _, item := range t {
			dataListNames(item, ip, site)
		}
	case object:
		for _, item := range t {
			dataListNames(item, ip, site)
		}
	}
}
