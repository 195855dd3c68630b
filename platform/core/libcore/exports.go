// Package main is the core library: a v2ray proxy core behind eight C functions.
// Texts go in and out as NUL-terminated UTF-8; every returned text is allocated
// with malloc and belongs to the caller, who releases it with free.
package main

/*
#include <stdint.h>
#include <stdlib.h>
*/
import "C"

import (
	"fmt"
	"path/filepath"
	"runtime/debug"

	"v2ray.com/core"
)

// guard turns a panic inside the core into a result, so that it never unwinds
// into the caller's C frames.
func guard(fallback func(p interface{})) {
	if p := recover(); p != nil {
		fallback(p)
	}
}

//export StartCore
func StartCore(configJSON *C.char) (result *C.char) {
	defer guard(func(p interface{}) { result = C.CString(fmt.Sprint("core failure: ", p)) })
	return C.CString(startCore(C.GoString(configJSON)))
}

//export StopCore
func StopCore() (result *C.char) {
	defer guard(func(p interface{}) { result = C.CString(fmt.Sprint("core failure: ", p)) })
	return C.CString(stopCore())
}

//export GetTraffic
func GetTraffic() (result *C.char) {
	defer guard(func(interface{}) { result = C.CString("0,0") })
	return C.CString(traffic())
}

//export MeasureOutboundDelay
func MeasureOutboundDelay(configJSON *C.char, url *C.char) (result C.int64_t) {
	defer guard(func(interface{}) { result = -1 })
	return C.int64_t(measureOutboundDelay(C.GoString(configJSON), C.GoString(url)))
}

//export MeasureDelay
func MeasureDelay(url *C.char) (result C.int64_t) {
	defer guard(func(interface{}) { result = -1 })
	return C.int64_t(measureDelay(C.GoString(url)))
}

//export SetMemoryLimit
func SetMemoryLimit() {
	debug.SetMemoryLimit(256 << 20)
}

// InitEnv sets the folder of the running program; the routing data files
// (geoip.dat, geosite.dat) are read from its share folder. The second text is
// not used.
//
//export InitEnv
func InitEnv(first *C.char, second *C.char) {
	if dir := C.GoString(first); dir != "" {
		setAssetDir(filepath.Join(dir, "share"))
	}
}

//export LibVersion
func LibVersion() *C.char {
	return C.CString("V2Ray " + core.Version())
}

func main() {}
