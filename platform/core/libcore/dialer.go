package main

// Binding outgoing connections to a network interface. The documents name the
// interface in sockopt.interface of the direct outbound (so that direct traffic
// leaves through the physical interface while a tunnel holds the default route).
// This core's socket options have no such member, so the name is carried as a
// reserved socket mark that the dialer below recognises and turns into
// SO_BINDTODEVICE; no mark is set on the socket itself.

import (
	"context"
	"sync"
	"syscall"

	"v2ray.com/core/common/net"
	"v2ray.com/core/transport/internet"
)

const markBase = 0x51560000 // reserved range for interface names, one mark each

var (
	ifaceMu    sync.Mutex
	ifaceMarks = map[string]int32{}
	marksIface = map[int32]string{}
)

func interfaceMark(name string) int32 {
	ifaceMu.Lock()
	defer ifaceMu.Unlock()
	if m, ok := ifaceMarks[name]; ok {
		return m
	}
	m := int32(markBase + len(ifaceMarks))
	ifaceMarks[name] = m
	marksIface[m] = name
	return m
}

func markedInterface(sockopt *internet.SocketConfig) string {
	if sockopt == nil || sockopt.Mark == 0 {
		return ""
	}
	ifaceMu.Lock()
	defer ifaceMu.Unlock()
	return marksIface[sockopt.Mark]
}

type bindingDialer struct {
	fallback internet.SystemDialer
}

func (d *bindingDialer) Dial(ctx context.Context, src net.Address, dest net.Destination, sockopt *internet.SocketConfig) (net.Conn, error) {
	iface := markedInterface(sockopt)
	if iface == "" {
		return d.fallback.Dial(ctx, src, dest, sockopt)
	}
	dialer := &net.Dialer{
		Control: func(network, address string, c syscall.RawConn) error {
			var sockErr error
			err := c.Control(func(fd uintptr) {
				sockErr = syscall.SetsockoptString(int(fd), syscall.SOL_SOCKET, syscall.SO_BINDTODEVICE, iface)
			})
			if err != nil {
				return err
			}
			return sockErr
		},
	}
	if src != nil && src != net.AnyIP {
		if dest.Network == net.Network_UDP {
			dialer.LocalAddr = &net.UDPAddr{IP: src.IP()}
		} else {
			dialer.LocalAddr = &net.TCPAddr{IP: src.IP()}
		}
	}
	return dialer.DialContext(ctx, dest.Network.SystemString(), dest.NetAddr())
}

func init() {
	internet.UseAlternativeSystemDialer(&bindingDialer{fallback: &internet.DefaultSystemDialer{}})
}
