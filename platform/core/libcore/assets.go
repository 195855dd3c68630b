package main

// The routing data files are large (the address file holds every country), and
// the core reads and decodes a whole file for every list a rule names. The files
// are indexed once instead, and while a document is built the core is handed only
// the lists that document names. A list that is not in the file is simply absent,
// so the core reports it with its own error. An address list is read once into
// the router's matcher (addresslists.go) and offered by its name alone.

import (
	"bytes"
	"encoding/binary"
	"errors"
	"fmt"
	"io"
	"os"
	"path/filepath"
	"strings"
	"sync"

	"v2ray.com/core/common/platform/filesystem"
)

type dataIndex struct {
	size, modTime int64
	entries       map[string][2]int64 // upper-case name -> offset and length of the encoded entry
}

var (
	assetMu     sync.Mutex
	assetDir    string
	indexes     = map[string]*dataIndex{}
	wantedLists map[string]map[string]bool // file base name -> names; nil outside a build
	buildMu     sync.Mutex                 // one document is built at a time
)

func setAssetDir(dir string) {
	assetMu.Lock()
	defer assetMu.Unlock()
	assetDir = dir
	indexes = map[string]*dataIndex{}
	os.Setenv("v2ray.location.asset", dir)
}

// fieldHeader reads the key and length of one length-delimited protobuf field at
// data[pos:]: its field number, its payload's length and the header's size.
func fieldHeader(data []byte, pos int) (num, length uint64, size int, ok bool) {
	key, n := binary.Uvarint(data[pos:])
	if n <= 0 || key&7 != 2 {
		return 0, 0, 0, false
	}
	length, m := binary.Uvarint(data[pos+n:])
	if m <= 0 {
		return 0, 0, 0, false
	}
	return key >> 3, length, n + m, true
}

// entryHeadBytes is read at each entry: its header and, nearly always, its name.
const entryHeadBytes = 256

// indexFile reads the top-level entries of a GeoIPList or GeoSiteList: each is
// field 1 and starts with its name as field 1. Only the entries' heads are read,
// so indexing the large address file costs a few kilobytes, not the whole file.
func indexFile(path string) (*dataIndex, error) {
	f, err := os.Open(path)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	info, err := f.Stat()
	if err != nil {
		return nil, err
	}
	if idx := indexes[path]; idx != nil && idx.size == info.Size() && idx.modTime == info.ModTime().UnixNano() {
		return idx, nil
	}
	idx := &dataIndex{size: info.Size(), modTime: info.ModTime().UnixNano(), entries: map[string][2]int64{}}
	notList := errors.New("not a list of routing data")
	head := make([]byte, entryHeadBytes)
	for pos := int64(0); pos < idx.size; {
		n, err := f.ReadAt(head, pos)
		if n == 0 {
			if err == nil {
				err = notList
			}
			return nil, err
		}
		num, length, size, ok := fieldHeader(head[:n], 0)
		if !ok || num != 1 || length > uint64(idx.size-pos-int64(size)) {
			return nil, notList
		}
		entry := head[size:n]
		if uint64(len(entry)) > length {
			entry = entry[:length]
		}
		if inner, nameLength, nameAt, ok := fieldHeader(entry, 0); ok && inner == 1 && nameLength <= length-uint64(nameAt) {
			var name []byte
			if end := uint64(nameAt) + nameLength; end <= uint64(len(entry)) {
				name = entry[nameAt:end]
			} else {
				name = make([]byte, nameLength)
				if _, err := f.ReadAt(name, pos+int64(size+nameAt)); err != nil {
					return nil, err
				}
			}
			idx.entries[strings.ToUpper(string(name))] = [2]int64{pos, int64(size) + int64(length)}
		}
		pos += int64(size) + int64(length)
	}
	indexes[path] = idx
	return idx, nil
}

// readSubset gives the entries of the file at path that names holds. With
// namesOnly, an address list whose matcher is in the router's cache is given as
// its name alone.
func readSubset(path string, names map[string]bool, namesOnly bool) (io.ReadCloser, error) {
	assetMu.Lock()
	idx, err := indexFile(path)
	assetMu.Unlock()
	if err != nil {
		return nil, err
	}
	f, err := os.Open(path)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	var out bytes.Buffer
	for name := range names {
		span, ok := idx.entries[name]
		if !ok {
			continue
		}
		if namesOnly {
			err := ensureAddressMatcher(path, name, span)
			if bad := (badRange("")); errors.As(err, &bad) {
				return nil, fmt.Errorf("address list %s: %w", name, err)
			}
			if err == nil {
				out.Write(lengthField(1, lengthField(1, []byte(name))))
				continue
			}
		}
		chunk := make([]byte, span[1])
		if _, err := f.ReadAt(chunk, span[0]); err != nil {
			return nil, err
		}
		out.Write(chunk)
	}
	return io.NopCloser(&out), nil
}

// lengthField encodes one length-delimited protobuf field.
func lengthField(num uint64, payload []byte) []byte {
	out := binary.AppendUvarint(nil, num<<3|2)
	out = binary.AppendUvarint(out, uint64(len(payload)))
	return append(out, payload...)
}

func init() {
	defaultReader := filesystem.NewFileReader
	filesystem.NewFileReader = func(path string) (io.ReadCloser, error) {
		base := filepath.Base(path)
		if base == "geoip.dat" || base == "geosite.dat" {
			if names := wantedLists[base]; names != nil {
				r, err := readSubset(path, names, base == "geoip.dat")
				if bad := (badRange("")); err == nil || errors.As(err, &bad) {
					return r, err
				}
			}
		}
		return defaultReader(path)
	}
}

// withDataLists runs build while the data files offer the lists of doc; the
// caller holds buildMu.
func withDataLists(doc object, build func() error) error {
	ip, site := map[string]bool{}, map[string]bool{}
	dataListNames(doc, ip, site)
	wantedLists = map[string]map[string]bool{"geoip.dat": ip, "geosite.dat": site}
	defer func() { wantedLists = nil }()
	return build()
}
