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
	m, region, err := readAddressMatcher(path, idx.entries["XX"])
	if err != nil {
		t.Fatal(err)
	}
	defer releaseRegion(region)
	matcher := (*router.GeoIPMatcher)(unsafe.Pointer(m))

	var networks []*net.IPNet
	for _, text := range cidrs {
		_, network, _ := net.ParseCIDR(text)
		networks = append(networks, network)
	}
	inside := func(ip net.IP) bool {
		for _, n := range networks {
			if n.Contains(ip) {
				return true
			}
		}
		return false
	}
	// Every range's first and last address and the ones just beyond, plus a few
	// that lie in no range.
	probes := []net.IP{net.ParseIP("8.8.8.8").To4(), net.ParseIP("2606:4700::1111"), net.ParseIP("::")}
	for _, n := range networks {
		first := n.IP
		last := make(net.IP, len(first))
		for i := range first {
			last[i] = first[i] | ^n.Mask[i]
		}
		probes = append(probes, first, last, addressAround(first, -1), addressAround(last, 1), addressAround(first, 1))
	}
	for _, ip := range probes {
		if got, want := matcher.Match(v2net.IP(ip)), inside(ip); got != want {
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
			if _, _, err := readAddressMatcher(path, idx.entries[name(i)]); err == nil {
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
