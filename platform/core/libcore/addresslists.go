package main

// The core turns an address list into its matcher, two sorted arrays of starts and
// prefix lengths, by way of decoded protobuf records (about 80 bytes a range) that
// it decodes once in the configuration, encodes again into the typed config and
// decodes a second time in the router; the large lists cost tens of megabytes at
// start for a matcher of two. Here a list is read from its file range by range
// straight into the matcher's arrays, and put into the router's process-wide cache
// of matchers by list name before the configuration is built; the configuration
// then carries the list's name alone, which the router finds in that cache.

import (
	"bufio"
	"encoding/binary"
	"errors"
	"fmt"
	"io"
	"os"
	"reflect"
	"sort"
	"syscall"
	"unsafe"

	"v2ray.com/core/app/router"
)

// The router's cache of matchers by list name; it keeps a matcher for the life of
// the process, so a list is read once.
//
//go:linkname routerMatchers v2ray.com/core/app/router.globalGeoIPContainer
var routerMatchers router.GeoIPMatcherContainer

type ipv6 struct {
	a, b uint64
}

// addressMatcher has the layout of the router's matcher (router.GeoIPMatcher),
// which keeps its fields to itself; matcherLayoutFits checks it field by field.
type addressMatcher struct {
	countryCode string
	ip4         []uint32
	prefix4     []uint8
	ip6         []ipv6
	prefix6     []uint8
}

// sameLayout tells whether a and b have the same fields (names, offsets, kinds and
// sizes, element types alike).
func sameLayout(a, b reflect.Type) bool {
	if a.Kind() != b.Kind() || a.Size() != b.Size() {
		return false
	}
	switch a.Kind() {
	case reflect.Slice:
		return sameLayout(a.Elem(), b.Elem())
	case reflect.Struct:
		if a.NumField() != b.NumField() {
			return false
		}
		for i := 0; i < a.NumField(); i++ {
			fa, fb := a.Field(i), b.Field(i)
			if fa.Name != fb.Name || fa.Offset != fb.Offset || !sameLayout(fa.Type, fb.Type) {
				return false
			}
		}
	}
	return true
}

// matcherLayoutFits is false if the router's matcher is not laid out as
// addressMatcher; lists then take the core's own way.
var matcherLayoutFits = sameLayout(reflect.TypeOf(router.GeoIPMatcher{}), reflect.TypeOf(addressMatcher{}))

// builtLists holds the names of the lists whose matcher is in the router's cache;
// guarded by buildMu.
var builtLists = map[string]bool{}

// ensureAddressMatcher puts the matcher of the list at span of path into the
// router's cache under name, unless it is there. The caller holds buildMu.
func ensureAddressMatcher(path, name string, span [2]int64) error {
	if builtLists[name] {
		return nil
	}
	if !matcherLayoutFits {
		return errors.New("the router's address matcher has an unknown layout")
	}
	m, region, dropped, err := readAddressMatcher(path, span, sixToFourLookupFits)
	if err != nil {
		return err
	}
	m.countryCode = name
	cached, err := routerMatchers.Add(&router.GeoIP{CountryCode: name})
	if err != nil {
		releaseRegion(region)
		return err
	}
	// Add made an empty matcher, or returned the one the core built from a
	// configuration that carried the whole list; that one stays.
	slot := (*addressMatcher)(unsafe.Pointer(cached))
	if len(slot.ip4) == 0 && len(slot.ip6) == 0 {
		*slot = *m
		if dropped {
			markWithoutSixToFour(cached)
		}
	} else {
		releaseRegion(region)
	}
	builtLists[name] = true
	return nil
}

// rangeCounts counts a list's ranges: IPv4, IPv6, and among the IPv6 ones those
// that are the 6to4 image of an IPv4 range.
type rangeCounts struct {
	v4, v6, images int
}

// readRanges calls add with each range of the list it reads.
type readRanges func(add func(ip []byte, prefix uint8)) error

// readAddressMatcher reads one GeoIP entry (its field header at span[0], span[1]
// bytes in all) into a matcher: a first pass counts the ranges so that the arrays
// are allocated once at their size, a second fills them. With withoutImage, the
// list's 6to4 ranges are left out if they are exactly the image of its IPv4
// ranges (checked while they are read, or in a third pass), and dropped tells
// whether they were. The arrays lie in region.
func readAddressMatcher(path string, span [2]int64, withoutImage bool) (m *addressMatcher, region []byte, dropped bool, err error) {
	f, err := os.Open(path)
	if err != nil {
		return nil, nil, false, err
	}
	defer f.Close()
	buffer := bufio.NewReaderSize(nil, 16<<10)
	read := func(add func(ip []byte, prefix uint8)) error {
		return eachRange(buffer, io.NewSectionReader(f, span[0], span[1]), add)
	}
	var n rangeCounts
	err = read(func(ip []byte, prefix uint8) {
		if len(ip) == 4 {
			n.v4++
			return
		}
		n.v6++
		if _, _, ok := sixToFourImage(ip, prefix); ok {
			n.images++
		}
	})
	if err != nil {
		return nil, nil, false, err
	}
	if withoutImage && n.images > 0 {
		var check *imageCheck
		if m, region, check, err = fillMatcher(read, n, true); err != nil {
			return nil, nil, false, err
		}
		if check == nil {
			check = newImageCheck(m)
			err = read(func(ip []byte, prefix uint8) {
				if v4, bits, ok := sixToFourImage(ip, prefix); ok {
					check.add(v4, bits)
				}
			})
		}
		if err == nil && check.exact() {
			return m, region, true, nil
		}
		releaseRegion(region)
	}
	m, region, _, err = fillMatcher(read, n, false)
	return m, region, false, err
}

// fillMatcher reads the ranges counted in n into a new matcher, without the 6to4
// image ranges if withoutImage. Where every IPv4 range comes before the first
// image, as in the files written here, the images are checked as they are read,
// in check; otherwise check is nil.
func fillMatcher(read readRanges, n rangeCounts, withoutImage bool) (*addressMatcher, []byte, *imageCheck, error) {
	v6 := n.v6
	if withoutImage {
		v6 -= n.images
	}
	m, region, err := newAddressMatcher(n.v4, v6)
	if err != nil {
		return nil, nil, nil, err
	}
	var check *imageCheck
	v4, imageBeforeIPv4 := 0, false
	err = read(func(ip []byte, prefix uint8) {
		if len(ip) == 4 {
			m.ip4 = append(m.ip4, start4(binary.BigEndian.Uint32(ip), prefix))
			m.prefix4 = append(m.prefix4, prefix)
			v4++
			return
		}
		if start, bits, image := sixToFourImage(ip, prefix); image && withoutImage {
			if check == nil && !imageBeforeIPv4 {
				if imageBeforeIPv4 = v4 < n.v4; !imageBeforeIPv4 {
					m.ip4, m.prefix4 = disjointRanges(m.ip4, m.prefix4, less4, start4)
					check = newImageCheck(m)
				}
			}
			if check != nil {
				check.add(start, bits)
			}
			return
		}
		m.ip6 = append(m.ip6, start6(ipv6{binary.BigEndian.Uint64(ip), binary.BigEndian.Uint64(ip[8:])}, prefix))
		m.prefix6 = append(m.prefix6, prefix)
	})
	// A read that differs from the count (the file changed meanwhile) grows an
	// array past its size, onto the heap.
	if err == nil && (v4 != n.v4 || len(m.ip6) != v6) {
		err = errors.New("the address file changed while it was read")
	}
	if err != nil {
		releaseRegion(region)
		return nil, nil, nil, err
	}
	m.ip4, m.prefix4 = disjointRanges(m.ip4, m.prefix4, less4, start4)
	m.ip6, m.prefix6 = disjointRanges(m.ip6, m.prefix6, less6, start6)
	return m, region, check, nil
}

// sixToFourImage gives the IPv4 range (start and prefix length) whose 6to4 image
// the IPv6 range ip/prefix is.
func sixToFourImage(ip []byte, prefix uint8) (uint32, uint8, bool) {
	if len(ip) != 16 || ip[0] != 0x20 || ip[1] != 0x02 || prefix < 16 || prefix > 48 {
		return 0, 0, false
	}
	return start4(binary.BigEndian.Uint32(ip[2:6]), prefix-16), prefix - 16, true
}

// imageCheck tells whether a list's 6to4 image ranges, given to add, cover its
// IPv4 ranges (sorted and disjoint) exactly: each lies inside one of those, and
// each of those has its image among them. Then a 6to4 address lies in the image
// ranges if and only if its IPv4 address lies in the IPv4 ranges.
type imageCheck struct {
	ip4     []uint32
	prefix4 []uint8
	imaged  []uint64 // a bit for each IPv4 range
	at      int      // the range the last image lay in; images come in order
	inside  bool
}

func newImageCheck(m *addressMatcher) *imageCheck {
	return &imageCheck{ip4: m.ip4, prefix4: m.prefix4, imaged: make([]uint64, (len(m.ip4)+63)/64), at: -1, inside: true}
}

func (c *imageCheck) add(v4 uint32, bits uint8) {
	// The ranges are disjoint: only the last one starting at or below v4 can
	// hold it.
	if c.at < 0 || c.ip4[c.at] > v4 {
		c.at = sort.Search(len(c.ip4), func(i int) bool { return c.ip4[i] > v4 }) - 1
	}
	for c.at+1 < len(c.ip4) && c.ip4[c.at+1] <= v4 {
		c.at++
	}
	if c.at < 0 || c.prefix4[c.at] > bits || start4(v4, c.prefix4[c.at]) != c.ip4[c.at] {
		c.inside = false
	} else if c.prefix4[c.at] == bits {
		c.imaged[c.at/64] |= 1 << (c.at % 64)
	}
}

func (c *imageCheck) exact() bool {
	if !c.inside {
		return false
	}
	for i := range c.ip4 {
		if c.imaged[i/64]&(1<<(i%64)) == 0 {
			return false
		}
	}
	return true
}

// newAddressMatcher gives a matcher with room for v4 and v6 ranges. Its arrays lie
// in one mapping of their own outside the Go heap: they hold no pointers and live
// as long as the process (the router's cache never lets a matcher go), and this
// way they neither raise the collector's heap goal nor need its bitmaps.
func newAddressMatcher(v4, v6 int) (*addressMatcher, []byte, error) {
	size := 16*v6 + 4*v4 + v6 + v4
	if size == 0 {
		return &addressMatcher{}, nil, nil
	}
	region, err := syscall.Mmap(-1, 0, size, syscall.PROT_READ|syscall.PROT_WRITE, syscall.MAP_PRIVATE|syscall.MAP_ANONYMOUS)
	if err != nil {
		return nil, nil, err
	}
	at := unsafe.Pointer(&region[0])
	m := &addressMatcher{}
	m.ip6 = unsafe.Slice((*ipv6)(at), v6)[:0]
	at = unsafe.Add(at, 16*v6)
	m.ip4 = unsafe.Slice((*uint32)(at), v4)[:0]
	at = unsafe.Add(at, 4*v4)
	m.prefix6 = unsafe.Slice((*uint8)(at), v6)[:0]
	m.prefix4 = unsafe.Slice((*uint8)(unsafe.Add(at, v6)), v4)[:0]
	return m, region, nil
}

// releaseRegion gives back the arrays of a matcher that is not used.
func releaseRegion(region []byte) {
	if region != nil {
		syscall.Munmap(region)
	}
}

func start4(ip uint32, prefix uint8) uint32 {
	if prefix == 0 {
		return 0
	}
	return ip &^ (1<<(32-prefix) - 1)
}

func start6(ip ipv6, prefix uint8) ipv6 {
	switch {
	case prefix == 0:
		return ipv6{}
	case prefix <= 64:
		return ipv6{ip.a &^ (1<<(64-prefix) - 1), 0}
	default:
		return ipv6{ip.a, ip.b &^ (1<<(128-prefix) - 1)}
	}
}

func less6(x, y ipv6) bool {
	return x.a < y.a || (x.a == y.a && x.b < y.b)
}

// The router's lookup finds the last range that starts at or below an address
// and tests that one, which is only right when no range lies inside another. The
// ranges are sorted by start (the files are written sorted, so this rarely moves
// anything) and a range that lies inside the one kept before it is dropped.

type rangeList[T comparable] struct {
	ip     []T
	prefix []uint8
	less   func(x, y T) bool
}

func (r rangeList[T]) Len() int { return len(r.ip) }
func (r rangeList[T]) Less(i, j int) bool {
	return r.less(r.ip[i], r.ip[j]) || (r.ip[i] == r.ip[j] && r.prefix[i] < r.prefix[j])
}
func (r rangeList[T]) Swap(i, j int) {
	r.ip[i], r.ip[j] = r.ip[j], r.ip[i]
	r.prefix[i], r.prefix[j] = r.prefix[j], r.prefix[i]
}

// disjointRanges sorts the ranges (starts and prefix lengths) and drops those that
// lie inside another.
func disjointRanges[T comparable](ip []T, prefix []uint8, less func(x, y T) bool, start func(T, uint8) T) ([]T, []uint8) {
	r := rangeList[T]{ip, prefix, less}
	if !sort.IsSorted(r) {
		sort.Sort(r)
	}
	kept := 0
	for i := range ip {
		if kept > 0 && prefix[kept-1] <= prefix[i] && start(ip[i], prefix[kept-1]) == ip[kept-1] {
			continue
		}
		ip[kept], prefix[kept] = ip[i], prefix[i]
		kept++
	}
	return ip[:kept], prefix[:kept]
}

func less4(x, y uint32) bool {
	return x < y
}

// errNotAddressList is a shape of file that the reader here does not take; the
// list then takes the core's own way.
var errNotAddressList = errors.New("not an address list")

// badRange is a range that no matcher holds rightly (the core would take a prefix
// longer than its address as one that matches every address): the list is wrong.
type badRange string

func (b badRange) Error() string { return string(b) }

// protoReader reads protobuf wire data from a stream.
type protoReader struct {
	*bufio.Reader
	left int64 // bytes of the current message not yet read
}

func (r *protoReader) varint() (uint64, error) {
	var v uint64
	for shift := uint(0); shift < 64; shift += 7 {
		b, err := r.ReadByte()
		if err != nil {
			return 0, errNotAddressList
		}
		r.left--
		v |= uint64(b&0x7f) << shift
		if b < 0x80 {
			return v, nil
		}
	}
	return 0, errNotAddressList
}

// field reads the key of the next field; for a length-delimited one it also reads
// the length, which it checks against what is left of the message.
func (r *protoReader) field() (num uint64, wire uint64, length int64, err error) {
	key, err := r.varint()
	if err != nil {
		return 0, 0, 0, err
	}
	num, wire = key>>3, key&7
	if wire == 2 {
		n, err := r.varint()
		if err != nil || n > uint64(r.left) {
			return 0, 0, 0, errNotAddressList
		}
		length = int64(n)
	}
	return num, wire, length, nil
}

// skip passes over the payload of a field that is not read.
func (r *protoReader) skip(wire uint64, length int64) error {
	switch wire {
	case 0:
		_, err := r.varint()
		return err
	case 1:
		length = 8
	case 5:
		length = 4
	case 2:
	default:
		return errNotAddressList
	}
	if length > r.left {
		return errNotAddressList
	}
	if _, err := r.Discard(int(length)); err != nil {
		return errNotAddressList
	}
	r.left -= length
	return nil
}

// maxRangeBytes is the largest range record read: an address, its length and a
// prefix length take at most 22 bytes.
const maxRangeBytes = 64

// eachRange calls add with each range (address bytes, 4 or 16 of them, and
// prefix length) of the one top-level GeoIP entry that in holds, read through
// buffer.
func eachRange(buffer *bufio.Reader, in *io.SectionReader, add func(ip []byte, prefix uint8)) error {
	buffer.Reset(in)
	r := &protoReader{Reader: buffer, left: in.Size()}
	num, _, length, err := r.field()
	if err != nil || num != 1 || length != r.left {
		return errNotAddressList
	}
	for r.left > 0 {
		num, wire, length, err := r.field()
		if err != nil {
			return err
		}
		if num != 2 || wire != 2 {
			if err := r.skip(wire, length); err != nil {
				return err
			}
			continue
		}
		if length > maxRangeBytes {
			return errNotAddressList
		}
		// The record is read in the buffer, where it stays until the next read.
		record, err := r.Peek(int(length))
		if err != nil {
			return errNotAddressList
		}
		ip, prefix, err := parseRange(record)
		if err != nil {
			return err
		}
		add(ip, prefix)
		r.Discard(int(length))
		r.left -= length
	}
	return nil
}

// parseRange reads one CIDR message: the address (field 1) and the prefix length
// (field 2, a varint).
func parseRange(data []byte) (ip []byte, prefix uint8, err error) {
	var bits uint64
	for pos := 0; pos < len(data); {
		key, n := binary.Uvarint(data[pos:])
		if n <= 0 {
			return nil, 0, errNotAddressList
		}
		pos += n
		switch key & 7 {
		case 0:
			v, n := binary.Uvarint(data[pos:])
			if n <= 0 {
				return nil, 0, errNotAddressList
			}
			pos += n
			if key>>3 == 2 {
				bits = v
			}
		case 2:
			length, n := binary.Uvarint(data[pos:])
			if n <= 0 || length > uint64(len(data)-pos-n) {
				return nil, 0, errNotAddressList
			}
			pos += n
			if key>>3 == 1 {
				ip = data[pos : pos+int(length)]
			}
			pos += int(length)
		default:
			return nil, 0, errNotAddressList
		}
	}
	if len(ip) != 4 && len(ip) != 16 {
		return nil, 0, badRange(fmt.Sprintf("a range with an address of %d bytes", len(ip)))
	}
	if bits > uint64(8*len(ip)) {
		return nil, 0, badRange(fmt.Sprintf("a range of %d bits in an address of %d", bits, 8*len(ip)))
	}
	return ip, uint8(bits), nil
}
