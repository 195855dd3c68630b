package main

// The routing data files are large (the address file holds every country), and
// the core reads and decodes a whole file for every list a rule names. The files
// are indexed once instead, and while a document is built the core is handed only
// the lists that document names. A list that is not in the file is simply absent,
// so the core reports it with its own error.

import (
	"bytes"
	"encoding/binary"
	"errors"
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

// field reads one length-delimited protobuf field at data[pos:]: its field
// number, its payload and the position after it.
func field(data []byte, pos int) (num uint64, payload []byte, next int, ok bool) {
	key, n := binary.Uvarint(data[pos:])
	if n <= 0 || key&7 != 2 {
		return 0, nil, 0, false
	}
	pos += n
	length, n := binary.Uvarint(data[pos:])
	if n <= 0 || length > uint64(len(data)-pos-n) {
		return 0, nil, 0, false
	}
	pos += n
	return key >> 3, data[pos : pos+int(length)], pos + int(length), true
}

// indexFile reads the top-level entries of a GeoIPList or GeoSiteList: each is
// field 1 and starts with its name as field 1.
func indexFile(path string) (*dataIndex, error) {
	info, err := os.Stat(path)
	if err != nil {
		return nil, err
	}
	if idx := indexes[path]; idx != nil && idx.size == info.Size() && idx.modTime == info.ModTime().UnixNano() {
		return idx, nil
	}
	data, err := os.ReadFile(path)
	if err != nil {
		return nil, err
	}
	idx := &dataIndex{size: info.Size(), modTime: info.ModTime().UnixNano(), entries: map[string][2]int64{}}
	for pos := 0; pos < len(data); {
		num, entry, next, ok := field(data, pos)
		if !ok || num != 1 {
			return nil, errors.New("not a list of routing data")
		}
		if inner, name, _, ok := field(entry, 0); ok && inner == 1 {
			idx.entries[strings.ToUpper(string(name))] = [2]int64{int64(pos), int64(next - pos)}
		}
		pos = next
	}
	indexes[path] = idx
	return idx, nil
}

func readSubset(path string, names map[string]bool) (io.ReadCloser, error) {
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
		chunk := make([]byte, span[1])
		if _, err := f.ReadAt(chunk, span[0]); err != nil {
			return nil, err
		}
		out.Write(chunk)
	}
	return io.NopCloser(&out), nil
}

func init() {
	defaultReader := filesystem.NewFileReader
	filesystem.NewFileReader = func(path string) (io.ReadCloser, error) {
		base := filepath.Base(path)
		if base == "geoip.dat" || base == "geosite.dat" {
			if names := wantedLists[base]; names != nil {
				if r, err := readSubset(path, names); err == nil {
					return r, nil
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
