package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"strconv"
	"strings"
	"sync"

	"v2ray.com/core"
	applog "v2ray.com/core/app/log"
	"v2ray.com/core/common/serial"
	"v2ray.com/core/features/stats"
	jsonconf "v2ray.com/core/infra/conf/serial"
	_ "v2ray.com/core/main/distro/all"
)

type runningCore struct {
	instance  *core.Instance
	proxyTags []string // outbounds whose traffic is the connection's traffic
}

var (
	runMu   sync.Mutex
	running *runningCore
)

// buildConfig turns a document of the app into the core's configuration. Errors
// are the core's own texts where the core finds them.
func buildConfig(text string, mode buildMode, reorderProxyFirst bool) (*core.Config, object, error) {
	doc, err := decodeDocument(text)
	if err != nil {
		// Let the core's own reader describe what is wrong (with line and column).
		if _, coreErr := jsonconf.DecodeJSONConfig(strings.NewReader(text)); coreErr != nil {
			return nil, nil, coreErr
		}
		return nil, nil, err
	}
	if reorderProxyFirst {
		if err := moveProxyFirst(doc); err != nil {
			return nil, nil, err
		}
	}
	if err := translate(doc, mode); err != nil {
		return nil, nil, err
	}
	data, err := json.Marshal(doc)
	if err != nil {
		return nil, nil, err
	}
	var config *core.Config
	buildMu.Lock()
	defer buildMu.Unlock()
	err = withDataLists(doc, func() error {
		jc, err := jsonconf.DecodeJSONConfig(bytes.NewReader(data))
		if err != nil {
			return err
		}
		config, err = jc.Build()
		return err
	})
	if err != nil {
		return nil, nil, err
	}
	if mode == modeMeasure {
		// No log app: the process-wide log handler stays as the connection set it.
		logType := serial.GetMessageType(&applog.Config{})
		apps := config.App[:0]
		for _, app := range config.App {
			if app.Type != logType {
				apps = append(apps, app)
			}
		}
		config.App = apps
	}
	return config, doc, nil
}

// moveProxyFirst makes the first proxy outbound the document's first outbound, so
// that it takes every connection of a probe.
func moveProxyFirst(doc object) error {
	list, _ := doc["outbounds"].([]interface{})
	for i, item := range list {
		if ob, ok := item.(object); ok && isProxyProtocol(lower(ob["protocol"])) {
			reordered := append([]interface{}{item}, list[:i]...)
			doc["outbounds"] = append(reordered, list[i+1:]...)
			return nil
		}
	}
	return fmt.Errorf("the configuration has no proxy outbound")
}

func startCore(text string) string {
	runMu.Lock()
	defer runMu.Unlock()
	if running != nil {
		return "the core is already running; stop it first"
	}
	config, doc, err := buildConfig(text, modeRun, false)
	if err != nil {
		return err.Error()
	}
	instance, err := core.New(config)
	if err != nil {
		return err.Error()
	}
	if err := instance.Start(); err != nil {
		instance.Close()
		return err.Error()
	}
	rc := &runningCore{instance: instance}
	for _, ob := range objects(doc["outbounds"]) {
		if tag := str(ob["tag"]); tag != "" && isProxyProtocol(lower(ob["protocol"])) {
			rc.proxyTags = append(rc.proxyTags, tag)
		}
	}
	running = rc
	return ""
}

func stopCore() string {
	runMu.Lock()
	rc := running
	running = nil
	runMu.Unlock()
	if rc == nil {
		return ""
	}
	if err := rc.instance.Close(); err != nil {
		return err.Error()
	}
	return ""
}

// traffic gives the download and upload totals of the proxy outbounds.
func traffic() string {
	runMu.Lock()
	defer runMu.Unlock()
	if running == nil {
		return "0,0"
	}
	manager, ok := running.instance.GetFeature(stats.ManagerType()).(stats.Manager)
	if !ok {
		return "0,0"
	}
	var down, up int64
	for _, tag := range running.proxyTags {
		if c := manager.GetCounter("outbound>>>" + tag + ">>>traffic>>>downlink"); c != nil {
			down += c.Value()
		}
		if c := manager.GetCounter("outbound>>>" + tag + ">>>traffic>>>uplink"); c != nil {
			up += c.Value()
		}
	}
	return strconv.FormatInt(down, 10) + "," + strconv.FormatInt(up, 10)
}

func runningInstance() *core.Instance {
	runMu.Lock()
	defer runMu.Unlock()
	if running == nil {
		return nil
	}
	return running.instance
}
