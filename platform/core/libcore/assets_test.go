package main

import (
	"bytes"
	"io"
	"os"
	"path/filepath"
	"strings"
	"testing"
)

// listEntry is one top-level entry of a routing data list: its name, then a body.
func listEntry(name string, bodyBytes int) []byte {
	payload := append(lengthField(1, []byte(name)), lengthField(2, bytes.Repeat([]byte{7}, bodyBytes))...)
	return lengthField(1, payload)
}

func TestIndexFileReadsEntryHeads(t *testing.T) {
	longName := strings.Repeat("n", 3*entryHeadBytes)
	entries := [][]byte{listEntry("cn", 100000), listEntry("private", 3), listEntry(longName, 10), listEntry("us", 0)}
	whole := bytes.Join(entries, nil)
	cases := []struct {
		name    string
		data    []byte
		want    []string
		invalid bool
	}{
		{"entries large and small", whole, []string{"CN", "PRIVATE", strings.ToUpper(longName), "US"}, false},
		{"empty file", nil, nil, false},
		{"cut inside the last entry", whole[:len(whole)-1], nil, true},
		{"not a list", []byte("plain text, not a list"), nil, true},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			path := filepath.Join(t.TempDir(), "geoip.dat")
			if err := os.WriteFile(path, c.data, 0o600); err != nil {
				t.Fatal(err)
			}
			idx, err := indexFile(path)
			if c.invalid {
				if err == nil {
					t.Fatalf("indexed a broken file: %v", idx.entries)
				}
				return
			}
			if err != nil {
				t.Fatal(err)
			}
			if len(idx.entries) != len(c.want) {
				t.Fatalf("entries %d, want %d", len(idx.entries), len(c.want))
			}
			for i, name := range c.want {
				span, ok := idx.entries[name]
				if !ok {
					t.Fatalf("no entry %.20s", name)
				}
				if got := c.data[span[0] : span[0]+span[1]]; !bytes.Equal(got, entries[i]) {
					t.Fatalf("entry %.20s spans %v, not its bytes", name, span)
				}
			}
		})
	}
}

func TestReadSubsetGivesTheNamedEntries(t *testing.T) {
	path := filepath.Join(t.TempDir(), "geosite.dat")
	cn, us := listEntry("cn", 5000), listEntry("us", 4)
	if err := os.WriteFile(path, bytes.Join([][]byte{cn, listEntry("private", 3), us}, nil), 0o600); err != nil {
		t.Fatal(err)
	}
	r, err := readSubset(path, map[string]bool{"US": true, "ZZ": true}, false)
	if err != nil {
		t.Fatal(err)
	}
	got, _ := io.ReadAll(r)
	if !bytes.Equal(got, us) {
		t.Fatalf("subset %d bytes, want the one entry of %d", len(got), len(us))
	}
}
