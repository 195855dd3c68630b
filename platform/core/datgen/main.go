// Command datgen writes the core's routing data files, geoip.dat and geosite.dat,
// in the core's own protobuf format.
//
// The address lists come from the legacy binary country databases of Debian's
// geoip-database package (an IPv4 and an IPv6 radix tree), plus the "private" list
// of reserved ranges. The site lists come from a small text file:
//
//	[list-name]
//	domain:example.com   (the domain and its subdomains)
//	full:www.example.com (exactly this name)
//	keyword:example      (names containing the text)
//	regexp:^ex.*\.com$   (names matching the expression)
//
// Usage: datgen -geoip4 GeoIP.dat -geoip6 GeoIPv6.dat -sites geosite.txt -out DIR
package main

import (
	"bufio"
	"errors"
	"flag"
	"fmt"
	"net"
	"os"
	"path/filepath"
	"regexp"
	"sort"
	"strings"

	"github.com/golang/protobuf/proto"
	"v2ray.com/core/app/router"
)

// Country codes by index of the legacy country databases.
var countryCodes = [256]string{
	"--", "AP", "EU", "AD", "AE", "AF", "AG", "AI", "AL", "AM",
	"CW", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AZ", "BA",
	"BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BM", "BN",
	"BO", "BR", "BS", "BT", "BV", "BW", "BY", "BZ", "CA", "CC",
	"CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN", "CO",
	"CR", "CU", "CV", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM",
	"DO", "DZ", "EC", "EE", "EG", "EH", "ER", "ES", "ET", "FI",
	"FJ", "FK", "FM", "FO", "FR", "SX", "GA", "GB", "GD", "GE",
	"GF", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS",
	"GT", "GU", "GW", "GY", "HK", "HM", "HN", "HR", "HT", "HU",
	"ID", "IE", "IL", "IN", "IO", "IQ", "IR", "IS", "IT", "JM",
	"JO", "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR",
	"KW", "KY", "KZ", "LA", "LB", "LC", "LI", "LK", "LR", "LS",
	"LT", "LU", "LV", "LY", "MA", "MC", "MD", "MG", "MH", "MK",
	"ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU",
	"MV", "MW", "MX", "MY", "MZ", "NA", "NC", "NE", "NF", "NG",
	"NI", "NL", "NO", "NP", "NR", "NU", "NZ", "OM", "PA", "PE",
	"PF", "PG", "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT",
	"PW", "PY", "QA", "RE", "RO", "RU", "RW", "SA", "SB", "SC",
	"SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN",
	"SO", "SR", "ST", "SV", "SY", "SZ", "TC", "TD", "TF", "TG",
	"TH", "TJ", "TK", "TM", "TN", "TO", "TL", "TR", "TT", "TV",
	"TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC",
	"VE", "VG", "VI", "VN", "VU", "WF", "WS", "YE", "YT", "RS",
	"ZA", "ZM", "ME", "ZW", "A1", "A2", "O1", "AX", "GG", "IM",
	"JE", "BL", "MF", "BQ", "SS", "O1",
}

// Reserved and private-use ranges, the "private" address list.
var privateRanges = []string{
	"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16",
	"172.16.0.0/12", "192.0.0.0/24", "192.0.2.0/24", "192.88.99.0/24", "192.168.0.0/16",
	"198.18.0.0/15", "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/4", "240.0.0.0/4",
	"255.255.255.255/32",
	"::/128", "::1/128", "fc00::/7", "fe80::/10", "ff00::/8",
}

const (
	countryBegin = 16776960 // first record value that is a leaf in a country database
	recordLength = 3
)

// countryTree reads a legacy country database: a binary tree of 6-byte nodes, two
// little-endian 3-byte records each, walked from the most significant address bit.
type countryTree struct {
	data []byte
	bits int
}

func openTree(path string, bits int) (*countryTree, error) {
	data, err := os.ReadFile(path)
	if err != nil {
		return nil, err
	}
	if len(data) < 2*recordLength {
		return nil, fmt.Errorf("%s: too short for a country database", path)
	}
	return &countryTree{data: data, bits: bits}, nil
}

func (t *countryTree) record(node uint32, side int) (uint32, error) {
	off := int(node)*2*recordLength + side*recordLength
	if off+recordLength > len(t.data) {
		return 0, fmt.Errorf("node %d lies outside the database", node)
	}
	b := t.data[off : off+recordLength]
	return uint32(b[0]) | uint32(b[1])<<8 | uint32(b[2])<<16, nil
}

type leaf struct {
	ip      []byte
	bits    int
	country int
}

// walk returns the leaf prefixes below node that have a known country. Two halves
// that belong wholly to one country become one prefix, which keeps the file small.
func (t *countryTree) walk(node uint32, depth int, prefix []byte) ([]leaf, error) {
	if depth >= t.bits {
		return nil, errors.New("database tree is deeper than the address length")
	}
	var halves [2][]leaf
	for side := 0; side < 2; side++ {
		next := append([]byte(nil), prefix...)
		if side == 1 {
			next[depth/8] |= 0x80 >> uint(depth%8)
		}
		rec, err := t.record(node, side)
		if err != nil {
			return nil, err
		}
		if rec >= countryBegin {
			if id := int(rec - countryBegin); id > 0 && id < len(countryCodes) {
				halves[side] = []leaf{{ip: next, bits: depth + 1, country: id}}
			}
			continue
		}
		if halves[side], err = t.walk(rec, depth+1, next); err != nil {
			return nil, err
		}
	}
	a, b := halves[0], halves[1]
	if len(a) == 1 && len(b) == 1 && a[0].bits == depth+1 && b[0].bits == depth+1 && a[0].country == b[0].country {
		return []leaf{{ip: prefix, bits: depth, country: a[0].country}}, nil
	}
	return append(a, b...), nil
}

func buildGeoIP(v4Path, v6Path string) (*router.GeoIPList, error) {
	byCountry := map[string][]*router.CIDR{}
	add := func(code string, ip []byte, bits int) {
		byCountry[code] = append(byCountry[code], &router.CIDR{Ip: ip, Prefix: uint32(bits)})
	}
	if v4Path != "" {
		tree, err := openTree(v4Path, 32)
		if err != nil {
			return nil, err
		}
		leaves, err := tree.walk(0, 0, make([]byte, 4))
		if err != nil {
			return nil, fmt.Errorf("%s: %v", v4Path, err)
		}
		for _, l := range leaves {
			add(countryCodes[l.country], l.ip, l.bits)
		}
	}
	if v6Path != "" {
		tree, err := openTree(v6Path, 128)
		if err != nil {
			return nil, err
		}
		leaves, err := tree.walk(0, 0, make([]byte, 16))
		if err != nil {
			return nil, fmt.Errorf("%s: %v", v6Path, err)
		}
		for _, l := range leaves {
			// The IPv4-mapped and IPv4-compatible parts repeat the IPv4 database.
			if l.bits > 80 && isZero(l.ip[:10]) {
				continue
			}
			add(countryCodes[l.country], l.ip, l.bits)
		}
	}
	for _, r := range privateRanges {
		_, n, err := net.ParseCIDR(r)
		if err != nil {
			return nil, err
		}
		ones, _ := n.Mask.Size()
		ip := n.IP.To4()
		if ip == nil || strings.Contains(r, ":") {
			ip = n.IP.To16()
		}
		add("PRIVATE", []byte(ip), ones)
	}
	codes := make([]string, 0, len(byCountry))
	for code := range byCountry {
		codes = append(codes, code)
	}
	sort.Strings(codes)
	list := &router.GeoIPList{}
	for _, code := range codes {
		list.Entry = append(list.Entry, &router.GeoIP{CountryCode: code, Cidr: byCountry[code]})
	}
	return list, nil
}

func isZero(b []byte) bool {
	for _, x := range b {
		if x != 0 {
			return false
		}
	}
	return true
}

func buildGeoSite(path string) (*router.GeoSiteList, error) {
	f, err := os.Open(path)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	list := &router.GeoSiteList{}
	var current *router.GeoSite
	seen := map[string]bool{}
	scanner := bufio.NewScanner(f)
	for lineNo := 1; scanner.Scan(); lineNo++ {
		line := strings.TrimSpace(scanner.Text())
		if i := strings.Index(line, "#"); i >= 0 {
			line = strings.TrimSpace(line[:i])
		}
		if line == "" {
			continue
		}
		if strings.HasPrefix(line, "[") && strings.HasSuffix(line, "]") {
			name := strings.ToUpper(strings.TrimSpace(line[1 : len(line)-1]))
			if name == "" || seen[name] {
				return nil, fmt.Errorf("%s:%d: empty or repeated list name", path, lineNo)
			}
			seen[name] = true
			current = &router.GeoSite{CountryCode: name}
			list.Entry = append(list.Entry, current)
			continue
		}
		if current == nil {
			return nil, fmt.Errorf("%s:%d: entry before the first [list]", path, lineNo)
		}
		kind, value := "domain", line
		if i := strings.Index(line, ":"); i >= 0 {
			kind, value = line[:i], line[i+1:]
		}
		d := &router.Domain{Value: value}
		switch kind {
		case "domain":
			d.Type = router.Domain_Domain
		case "full":
			d.Type = router.Domain_Full
		case "keyword":
			d.Type = router.Domain_Plain
		case "regexp":
			if _, err := regexp.Compile(value); err != nil {
				return nil, fmt.Errorf("%s:%d: %v", path, lineNo, err)
			}
			d.Type = router.Domain_Regex
		default:
			return nil, fmt.Errorf("%s:%d: unknown kind %q", path, lineNo, kind)
		}
		if value == "" {
			return nil, fmt.Errorf("%s:%d: empty value", path, lineNo)
		}
		current.Domain = append(current.Domain, d)
	}
	if err := scanner.Err(); err != nil {
		return nil, err
	}
	return list, nil
}

func writeMessage(path string, m proto.Message) error {
	data, err := proto.Marshal(m)
	if err != nil {
		return err
	}
	tmp := path + ".tmp"
	if err := os.WriteFile(tmp, data, 0o644); err != nil {
		return err
	}
	return os.Rename(tmp, path)
}

func main() {
	v4 := flag.String("geoip4", "", "legacy IPv4 country database")
	v6 := flag.String("geoip6", "", "legacy IPv6 country database")
	sites := flag.String("sites", "", "site list text file")
	out := flag.String("out", ".", "output folder")
	flag.Parse()

	fail := func(err error) {
		fmt.Fprintln(os.Stderr, "datgen:", err)
		os.Exit(1)
	}
	ips, err := buildGeoIP(*v4, *v6)
	if err != nil {
		fail(err)
	}
	siteList, err := buildGeoSite(*sites)
	if err != nil {
		fail(err)
	}
	if err := os.MkdirAll(*out, 0o755); err != nil {
		fail(err)
	}
	if err := writeMessage(filepath.Join(*out, "geoip.dat"), ips); err != nil {
		fail(err)
	}
	if err := writeMessage(filepath.Join(*out, "geosite.dat"), siteList); err != nil {
		fail(err)
	}
}
