package main

import (
	"bytes"
	"encoding/binary"
	"fmt"
	"math/big"
	"net"
	"os"
	"path/filepath"
	"runtime"
	"strings"
	"testing"
	"unsafe"

	"v2ray.com/core"
	"v2ray.com/core/app/router"
	v2net "v2ray.com/core/common/net"
	"v2ray.com/core/common/session"
	"v2ray.com/core/features/routing"
	routing_session "v2ray.com/core/features/routing/session"
)

// rangeRecord encodes one CIDR message; address keeps any host bits it has.
func rangeRecord(address []byte, prefix uint64) []byte {
	out := lengthField(1, address)
	out = binary.AppendUvarint(out, 2<<3)
	return lengthField(2, binary.AppendUvarint(out, prefix))
}

// addressEntry encodes a top-level GeoIP entry from texts like "10.1.2.3/8".
func addressEntry(t *testing.T, name string, cidrs ...string) []byte {
	t.Helper()
	payload := lengthField(1, []byte(name))
	for _, text := range cidrs {
		ip, network, err := net.ParseCIDR(text)
		if err != nil {
			t.Fatal(err)
		}
		if v4 := ip.To4(); v4 != nil {
			ip = v4
		}
		bits, _ := network.Mask.Size()
		payload = append(payload, rangeRecord(ip, uint64(bits))...)
	}
	return lengthField(1, payload)
}

func writeDataFile(t *testing.T, dir string, entries ...[]byte) string {
	t.Helper()
	path := filepath.Join(dir, "geoip.dat")
	if err := os.WriteFile(path, bytes.Join(entries, nil), 0o600); err != nil {
		t.Fatal(err)
	}
	return path
}

// addressAround gives the address delta away from ip (wrapping at the ends).
func addressAround(ip net.IP, delta int64) net.IP {
	n := new(big.Int).SetBytes(ip)
	n.Add(n, big.NewInt(delta))
	n.Mod(n, new(big.Int).Lsh(big.NewInt(1), uint(8*len(ip))))
	out := make(net.IP, len(ip))
	n.FillBytes(out)
	return out
}

func parseNetworks(t *testing.T, cidrs []string) []*net.IPNet {
	t.Helper()
	var networks []*net.IPNet
	for _, text := range cidrs {
		_, network, err := net.ParseCIDR(text)
		if err != nil {
			t.Fatal(err)
		}
		networks = append(networks, network)
	}
	return networks
}

func inside(networks []*net.IPNet, ip net.IP) bool {
	for _, n := range networks {
		if n.Contains(ip) {
			return true
		}
	}
	return false
}

// edgeProbes gives every range's first and last address, the ones just beyond
// them and the one after the first, then extra.
func edgeProbes(networks []*net.IPNet, extra ...net.IP) []net.IP {
	var probes []net.IP
	for _, n := range networks {
		first := n.IP
		last := make(net.IP, len(first))
		for i := range first {
			last[i] = first[i] | ^n.Mask[i]
		}
		probes = append(probes, first, last, addressAround(first, -1), addressAround(last, 1), addressAround(first, 1))
	}
	return append(probes, extra...)
}

func TestAddressMatcherMatchesItsRanges(t *testing.T) {
	if !matcherLayoutFits {
		t.Fatal("the router's matcher is not laid out as addressMatcher; every list takes the slow way")
	}
	// Out of order, with host bits set, ranges inside others (the private list has
	// 255.255.255.255/32 inside 240.0.0.0/4), a duplicate and both families.
	cidrs := []string{
		"203.0.113.77/24", "10.0.0.0/8", "10.1.0.0/16", "10.200.3.0/24", "192.168.0.1/32",
		"240.0.0.0/4", "255.255.255.255/32", "100.64.0.0/10", "100.64.0.0/10", "1.2.3.4/31",
		"2001:db8::1/32", "2001:db8:ffff::/48", "fc00::/7", "fe80::1/10", "2a03:2880:f003:c07:face:b00c::2/127",
		"2400:cb00:2048:1::/96", "::1/128",
	}
	path := writeDataFile(t, t.TempDir(), addressEntry(t, "XX", cidrs...))
	idx, err := indexFile(path)
	if err != nil {
		t.Fatal(err)
	}
	m, region, _, err := readAddressMatcher(path, idx.entries["XX"], false)
	if err != nil {
		t.Fatal(err)
	}
	defer releaseRegion(region)
	matcher := (*router.GeoIPMatcher)(unsafe.Pointer(m))

	networks := parseNetworks(t, cidrs)
	probes := edgeProbes(networks, net.ParseIP("8.8.8.8").To4(), net.ParseIP("2606:4700::1111"), net.ParseIP("::"))
	for _, ip := range probes {
		if got, want := matcher.Match(v2net.IP(ip)), inside(networks, ip); got != want {
			t.Errorf("%v: matched %v, want %v", ip, got, want)
		}
	}
}

// pickRoute routes a connection from source to target through instance.
func pickRoute(t *testing.T, instance *core.Instance, source, target string) string {
	t.Helper()
	r := instance.GetFeature(routing.RouterType()).(routing.Router)
	ctx := &routing_session.Context{
		Inbound:  &session.Inbound{Source: v2net.TCPDestination(v2net.ParseAddress(source), 5000)},
		Outbound: &session.Outbound{Target: v2net.TCPDestination(v2net.ParseAddress(target), 443)},
	}
	route, err := r.PickRoute(ctx)
	if err != nil {
		return ""
	}
	return route.GetOutboundTag()
}

func startWithRules(t *testing.T, rules string) (*core.Instance, error) {
	t.Helper()
	doc := `{"log":{"loglevel":"none"},"outbounds":[{"tag":"direct","protocol":"freedom"},` +
		`{"tag":"block","protocol":"blackhole"}],"routing":{"rules":` + rules + `}}`
	config, _, err := buildConfig(doc, modeRun, false)
	if err != nil {
		return nil, err
	}
	return core.New(config)
}

func TestRouterRoutesByNamedAddressLists(t *testing.T) {
	dir := t.TempDir()
	// A large list, so that a decode of its ranges shows in the allocations.
	var large []string
	for i := 0; i < 40000; i++ {
		large = append(large, fmt.Sprintf("%d.%d.%d.0/24", 11+i/65536, i/256%256, i%256), fmt.Sprintf("2a0%d:%x::/32", 1+i/65536, i%65536))
	}
	writeDataFile(t, dir,
		addressEntry(t, "ROUTE-LARGE", large...),
		addressEntry(t, "ROUTE-SRC", "192.168.7.0/24", "fd00::/8"),
		addressEntry(t, "ROUTE-OTHER", "198.51.100.0/24"))
	setAssetDir(dir)
	defer setAssetDir("")

	var before, after runtime.MemStats
	runtime.ReadMemStats(&before)
	instance, err := startWithRules(t, `[
		{"type":"field","source":["geoip:route-src"],"outboundTag":"block"},
		{"type":"field","ip":["geoip:Route-Large","geoip:route-other","192.0.2.1"],"outboundTag":"direct"}]`)
	runtime.ReadMemStats(&after)
	if err != nil {
		t.Fatal(err)
	}
	defer instance.Close()
	// 80,000 ranges decode to megabytes of records; read into the matcher's own
	// arrays (outside the Go heap) they leave the heap nearly untouched.
	if grown := after.TotalAlloc - before.TotalAlloc; grown > 1<<20 {
		t.Errorf("building the configuration allocated %d bytes", grown)
	}

	cases := []struct{ source, target, want string }{
		{"10.0.0.2", "11.0.5.9", "direct"},      // in the large list
		{"10.0.0.2", "11.156.63.255", "direct"}, // its last v4 range
		{"10.0.0.2", "11.156.64.0", ""},         // just beyond it
		{"10.0.0.2", "2a01::1", "direct"},
		{"10.0.0.2", "2a01:9c3f:ffff::1", "direct"},
		{"10.0.0.2", "2a01:9c40::1", ""},
		{"10.0.0.2", "198.51.100.200", "direct"}, // the second list of the rule
		{"10.0.0.2", "192.0.2.1", "direct"},      // the rule's own address
		{"10.0.0.2", "8.8.8.8", ""},
		{"192.168.7.9", "8.8.8.8", "block"}, // by the source's list
		{"fd12::1", "11.0.5.9", "block"},
		{"192.168.8.9", "11.0.5.9", "direct"},
	}
	for _, c := range cases {
		if got := pickRoute(t, instance, c.source, c.target); got != c.want {
			t.Errorf("%s -> %s: routed to %q, want %q", c.source, c.target, got, c.want)
		}
	}
}

// sixToFour gives a 6to4 address of ip (4 bytes), in a subnet and with a host of
// its own.
func sixToFour(ip net.IP) net.IP {
	out := make(net.IP, 16)
	out[0], out[1] = 0x20, 0x02
	copy(out[2:6], ip)
	out[7], out[15] = 0x2a, 0x01
	return out
}

func TestSixToFourAddressesMatchTheirIPv4Ranges(t *testing.T) {
	if !sixToFourLookupFits {
		t.Fatal("the router is not laid out as the 6to4 lookup expects; lists keep their 6to4 image")
	}
	// IPv4 ranges (nested, with host bits set) and their 6to4 image, as the
	// address file holds them, plus IPv6 ranges of the list's own, one of them
	// inside 2002::/16 but longer than an image.
	v4 := []string{"11.0.0.0/8", "11.1.0.0/16", "203.0.113.77/24", "1.2.3.4/32", "100.64.0.0/10"}
	image := []string{"2002:b00::/24", "2002:b01::/32", "2002:cb00:714d::/40", "2002:102:304::/48", "2002:6440::/26"}
	own := []string{"2a01::/32", "2002:ffff:ffff:1::/64", "fd00::/8"}
	join := func(parts ...[]string) []string {
		var out []string
		for _, p := range parts {
			out = append(out, p...)
		}
		return out
	}
	cases := []struct {
		name    string
		cidrs   []string
		dropped bool // the image is left out of the matcher
	}{
		{"exact", join(v4, image, own), true},
		{"image first", join(own, image, v4), true},
		{"image of the outer range only", join(v4, image[:1], image[2:], own), true},
		{"no IPv6 of its own", join(v4, image), true},
		{"an IPv4 range without its image", join(v4, image[1:], own), false},
		{"an image without its IPv4 range", join(v4, image, own, []string{"2002:c000:200::/40"}), false},
		{"the same, image first", join([]string{"2002:c000:200::/40"}, image, own, v4), false},
		{"an image wider than its IPv4 range", join(v4[1:], image, own), false},
		{"an image wider than the IPv4 range it starts at", join(v4, image, own, []string{"2002:102:304::/46"}), false},
		{"no IPv4 ranges", join(image, own), false},
		{"no image", join(v4, own), false},
	}
	var entries [][]byte
	for i, c := range cases {
		entries = append(entries, addressEntry(t, fmt.Sprintf("SIX-%d", i), c.cidrs...))
	}
	dir := t.TempDir()
	path := writeDataFile(t, dir, entries...)
	setAssetDir(dir)
	defer setAssetDir("")
	idx, err := indexFile(path)
	if err != nil {
		t.Fatal(err)
	}
	// A range the rule names itself is matched as it stands: its 6to4 addresses
	// are not in it.
	ruleOwn := parseNetworks(t, []string{"198.51.100.0/24"})
	for i, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			name := fmt.Sprintf("six-%d", i)
			m, region, dropped, err := readAddressMatcher(path, idx.entries[strings.ToUpper(name)], true)
			if err != nil {
				t.Fatal(err)
			}
			releaseRegion(region)
			if dropped != c.dropped {
				t.Errorf("image left out: %v, want %v", dropped, c.dropped)
			}
			if ownKept := strings.Count(strings.Join(c.cidrs, " "), "2a01::") * len(own); dropped && len(m.ip6) != ownKept {
				t.Errorf("%d IPv6 ranges kept, want the list's own %d", len(m.ip6), ownKept)
			}
			instance, err := startWithRules(t, `[{"type":"field","ip":["geoip:`+name+`","198.51.100.0/24"],"outboundTag":"direct"},`+
				`{"type":"field","source":["geoip:`+name+`"],"outboundTag":"block"}]`)
			if err != nil {
				t.Fatal(err)
			}
			defer instance.Close()
			list := parseNetworks(t, c.cidrs)
			var probes []net.IP
			for _, ip := range edgeProbes(append(parseNetworks(t, v4), ruleOwn...)) {
				probes = append(probes, ip, sixToFour(ip))
			}
			probes = edgeProbes(parseNetworks(t, append(own, image...)), probes...)
			const nowhere = "192.0.2.200"
			for _, ip := range probes {
				wantTarget, wantSource := "", ""
				if inside(list, ip) {
					wantTarget, wantSource = "direct", "block"
				} else if inside(ruleOwn, ip) {
					wantTarget = "direct"
				}
				if got := pickRoute(t, instance, nowhere, ip.String()); got != wantTarget {
					t.Errorf("to %v: routed to %q, want %q", ip, got, wantTarget)
				}
				if got := pickRoute(t, instance, ip.String(), nowhere); got != wantSource {
					t.Errorf("from %v: routed to %q, want %q", ip, got, wantSource)
				}
			}
		})
	}
}

func TestBrokenAddressLists(t *testing.T) {
	name := func(i int) string { return fmt.Sprintf("BROKEN-%d", i) }
	cases := []struct {
		entry func(t *testing.T, name string) []byte
		want  string // the error, when no matcher can hold the list
	}{
		{func(t *testing.T, name string) []byte {
			return lengthField(1, append(lengthField(1, []byte(name)), rangeRecord([]byte{1, 2, 3, 4, 5}, 8)...))
		}, "address list BROKEN-0: a range with an address of 5 bytes"},
		{func(t *testing.T, name string) []byte {
			return lengthField(1, append(lengthField(1, []byte(name)), rangeRecord([]byte{1, 2, 3, 4}, 40)...))
		}, "address list BROKEN-1: a range of 40 bits in an address of 32"},
		// A shape the reader here does not take (a record with a member it does not
		// know, larger than a range record) is left to the core.
		{func(t *testing.T, name string) []byte {
			long := lengthField(2, append(lengthField(1, []byte{1, 2, 3, 4}), lengthField(9, make([]byte, 100))...))
			return lengthField(1, append(lengthField(1, []byte(name)), long...))
		}, ""},
	}
	for i, c := range cases {
		t.Run(name(i), func(t *testing.T) {
			dir := t.TempDir()
			path := writeDataFile(t, dir, c.entry(t, name(i)))
			idx, err := indexFile(path)
			if err != nil {
				t.Fatal(err)
			}
			if _, _, _, err := readAddressMatcher(path, idx.entries[name(i)], true); err == nil {
				t.Fatal("read a list the fast way that it cannot read")
			}
			setAssetDir(dir)
			defer setAssetDir("")
			instance, err := startWithRules(t, `[{"type":"field","ip":["geoip:`+strings.ToLower(name(i))+`"],"outboundTag":"direct"}]`)
			if c.want != "" {
				expectError(t, err, c.want)
				return
			}
			if err != nil {
				t.Fatal(err)
			}
			instance.Close()
		})
	}
}
