package main

// A 6to4 address (2002:V4ADDR::/48) stands for the IPv4 address inside it, and the
// address file repeats each country's whole IPv4 table as such ranges: in the large
// lists they are most of the IPv6 ranges. A list whose IPv6 ranges hold that image
// of its IPv4 ranges exactly is read without it (addresslists.go), and every rule
// that names such a list looks a 6to4 address up in it by its IPv4 address as
// well, so the rule matches what it matched with the whole list.

import (
	"context"
	"reflect"
	"sync"
	"unsafe"

	"v2ray.com/core"
	"v2ray.com/core/app/router"
	"v2ray.com/core/common"
	"v2ray.com/core/common/net"
	"v2ray.com/core/features/dns"
	"v2ray.com/core/features/outbound"
	"v2ray.com/core/features/routing"
)

// The core's registry of object builders by configuration type.
//
//go:linkname configBuilders v2ray.com/core/common.typeCreatorRegistry
var configBuilders map[reflect.Type]common.ConfigCreator

var (
	sixToFourMu sync.Mutex
	// The matchers (in the router's cache) read without their 6to4 image.
	withoutSixToFour = map[*router.GeoIPMatcher]bool{}
)

func markWithoutSixToFour(m *router.GeoIPMatcher) {
	sixToFourMu.Lock()
	defer sixToFourMu.Unlock()
	withoutSixToFour[m] = true
}

func isWithoutSixToFour(m *router.GeoIPMatcher) bool {
	sixToFourMu.Lock()
	defer sixToFourMu.Unlock()
	return withoutSixToFour[m]
}

// privateField gives a pointer to the unexported field name of the struct that
// v points to, if it has that name and type T.
func privateField[T any](v interface{}, name string) *T {
	s := reflect.ValueOf(v)
	if s.Kind() != reflect.Pointer || s.IsNil() || s.Elem().Kind() != reflect.Struct {
		return nil
	}
	f := s.Elem().FieldByName(name)
	if !f.IsValid() || f.Type() != reflect.TypeOf((*T)(nil)).Elem() {
		return nil
	}
	return (*T)(unsafe.Pointer(f.UnsafeAddr()))
}

// sixToFourLookupFits is false if the router or its address condition is not laid
// out as the rewrite below expects; lists then keep their 6to4 image.
var sixToFourLookupFits = matcherLayoutFits &&
	privateField[[]*router.Rule](&router.Router{}, "rules") != nil &&
	privateField[[]*router.GeoIPMatcher](&router.MultiGeoIPMatcher{}, "matchers") != nil &&
	privateField[bool](&router.MultiGeoIPMatcher{}, "onSource") != nil &&
	configBuilders[reflect.TypeOf((*router.Config)(nil))] != nil

func init() {
	if !sixToFourLookupFits {
		return
	}
	key := reflect.TypeOf((*router.Config)(nil))
	build := configBuilders[key]
	configBuilders[key] = func(ctx context.Context, config interface{}) (interface{}, error) {
		r, err := build(ctx, config)
		if err != nil {
			return nil, err
		}
		// The router reads its rules once the features it needs are there; asking
		// for the same ones runs this after that.
		err = core.RequireFeatures(ctx, func(dns.Client, outbound.Manager) error {
			lookUpSixToFour(r.(*router.Router))
			return nil
		})
		return r, err
	}
}

// lookUpSixToFour gives each address condition of r's rules that holds a list
// read without its 6to4 image the lookup by the embedded IPv4 address.
func lookUpSixToFour(r *router.Router) {
	for _, rule := range *privateField[[]*router.Rule](r, "rules") {
		chain, ok := rule.Condition.(*router.ConditionChan)
		if !ok {
			continue
		}
		for i, condition := range *chain {
			if c, ok := condition.(*router.MultiGeoIPMatcher); ok {
				if replaced := newSixToFourCondition(c); replaced != nil {
					(*chain)[i] = replaced
				}
			}
		}
	}
}

// sixToFourCondition matches as the router's address condition does, and a 6to4
// address also by its IPv4 address in the lists that were read without the image.
type sixToFourCondition struct {
	matchers  []*router.GeoIPMatcher
	sixToFour []bool // by matcher
	onSource  bool
}

// newSixToFourCondition is nil if c holds no list read without its 6to4 image.
func newSixToFourCondition(c *router.MultiGeoIPMatcher) *sixToFourCondition {
	matchers := *privateField[[]*router.GeoIPMatcher](c, "matchers")
	s := &sixToFourCondition{matchers: matchers, sixToFour: make([]bool, len(matchers)), onSource: *privateField[bool](c, "onSource")}
	found := false
	for i, m := range matchers {
		s.sixToFour[i] = isWithoutSixToFour(m)
		found = found || s.sixToFour[i]
	}
	if !found {
		return nil
	}
	return s
}

// sixToFourHost is the IPv4 address inside a 6to4 address.
func sixToFourHost(ip net.IP) (net.IP, bool) {
	if len(ip) != 16 || ip[0] != 0x20 || ip[1] != 0x02 {
		return nil, false
	}
	return ip[2:6], true
}

func (s *sixToFourCondition) Apply(ctx routing.Context) bool {
	var ips []net.IP
	if s.onSource {
		ips = ctx.GetSourceIPs()
	} else {
		ips = ctx.GetTargetIPs()
	}
	for _, ip := range ips {
		host, isSixToFour := sixToFourHost(ip)
		for i, m := range s.matchers {
			if m.Match(ip) || (isSixToFour && s.sixToFour[i] && m.Match(host)) {
				return true
			}
		}
	}
	return false
}
