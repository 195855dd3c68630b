package main

// The core looks an address up in a rule's ranges by finding the last range that
// starts at or below it and testing that one alone, so a range that lies inside
// another one of the same rule hides the rest of the outer range: with
// 10.0.0.0/8 and 10.1.0.0/16, 10.2.0.1 matched nothing. Such inner ranges (and
// repeated ones) add nothing to the rule and are left out of the document.

import (
	"bytes"
	"net"
	"sort"
	"strings"
)

// plainRange reads an address or a range in plain IPv4 or IPv6 text; anything
// else (a list name, a mapped form) is not read.
func plainRange(item interface{}) (*net.IPNet, bool) {
	text, ok := item.(string)
	if !ok || strings.Contains(text, ":") == strings.Contains(text, ".") {
		return nil, false
	}
	if !strings.Contains(text, "/") {
		ip := net.ParseIP(text)
		if ip == nil {
			return nil, false
		}
		if v4 := ip.To4(); v4 != nil {
			ip = v4
		}
		return &net.IPNet{IP: ip, Mask: net.CIDRMask(8*len(ip), 8*len(ip))}, true
	}
	_, network, err := net.ParseCIDR(text)
	return network, err == nil
}

// withoutNestedRanges gives list without the plain ranges that lie inside (or
// repeat) another plain range of it, in its order.
func withoutNestedRanges(list []interface{}) []interface{} {
	type entry struct {
		index int
		net   *net.IPNet
		bits  int
	}
	var ranges []entry
	for i, item := range list {
		if n, ok := plainRange(item); ok {
			bits, _ := n.Mask.Size()
			ranges = append(ranges, entry{i, n, bits})
		}
	}
	// By family, start and prefix length: a range then lies inside the one kept
	// last before it, or after all of that one.
	sort.Slice(ranges, func(i, j int) bool {
		a, b := ranges[i], ranges[j]
		if len(a.net.IP) != len(b.net.IP) {
			return len(a.net.IP) < len(b.net.IP)
		}
		if c := bytes.Compare(a.net.IP, b.net.IP); c != 0 {
			return c < 0
		}
		return a.bits < b.bits || (a.bits == b.bits && a.index < b.index)
	})
	inner := map[int]bool{}
	var outer *entry
	for i := range ranges {
		r := &ranges[i]
		if outer != nil && len(outer.net.IP) == len(r.net.IP) && outer.net.Contains(r.net.IP) {
			inner[r.index] = true
			continue
		}
		outer = r
	}
	if len(inner) == 0 {
		return list
	}
	out := make([]interface{}, 0, len(list)-len(inner))
	for i, item := range list {
		if !inner[i] {
			out = append(out, item)
		}
	}
	return out
}
