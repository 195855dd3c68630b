package main

// Delay probes: GET requests to a URL through the core. The value is the time of
// five consecutive probes in milliseconds (each on a new connection through the
// proxy), so that a fifth of it is the mean time of one; -1 means the first probe
// failed. Probes that fail after a first success are left out of the mean.

import (
	"context"
	"io"
	"net/http"
	"net/url"
	"time"

	"v2ray.com/core"
	v2net "v2ray.com/core/common/net"
)

const (
	probeCount    = 5
	probeTimeout  = 5 * time.Second  // one probe, connection and answer
	probeDeadline = 10 * time.Second // all probes together
)

func probe(instance *core.Instance, target string) int64 {
	u, err := url.Parse(target)
	if err != nil || (u.Scheme != "http" && u.Scheme != "https") || u.Host == "" {
		return -1
	}
	transport := &http.Transport{
		Proxy: nil,
		DialContext: func(ctx context.Context, network, address string) (v2net.Conn, error) {
			dest, err := v2net.ParseDestination(network + ":" + address)
			if err != nil {
				return nil, err
			}
			return core.Dial(ctx, instance, dest)
		},
		DisableKeepAlives:     true,
		TLSHandshakeTimeout:   probeTimeout,
		ResponseHeaderTimeout: probeTimeout,
	}
	defer transport.CloseIdleConnections()
	client := &http.Client{
		Transport:     transport,
		Timeout:       probeTimeout,
		CheckRedirect: func(*http.Request, []*http.Request) error { return http.ErrUseLastResponse },
	}
	began := time.Now()
	var total time.Duration
	done := 0
	for i := 0; i < probeCount && time.Since(began) < probeDeadline; i++ {
		start := time.Now()
		resp, err := client.Get(target)
		if err != nil {
			break
		}
		io.Copy(io.Discard, io.LimitReader(resp.Body, 64<<10))
		resp.Body.Close()
		if resp.StatusCode >= 500 {
			break
		}
		total += time.Since(start)
		done++
	}
	if done == 0 {
		return -1
	}
	ms := (total.Microseconds()*probeCount/int64(done) + 500) / 1000
	if ms < 1 {
		ms = 1
	}
	return ms
}

func measureDelay(target string) int64 {
	instance := runningInstance()
	if instance == nil {
		return -1
	}
	return probe(instance, target)
}

func measureOutboundDelay(text, target string) int64 {
	config, _, err := buildConfig(text, modeMeasure, true)
	if err != nil {
		return -1
	}
	instance, err := core.New(config)
	if err != nil {
		return -1
	}
	defer instance.Close()
	if err := instance.Start(); err != nil {
		return -1
	}
	return probe(instance, target)
}
