#!/usr/bin/env bash
# The demo service, all on 127.0.0.1: the fake backend with a demo account whose
# subscription lists three local proxy servers (v2ray as vmess and trojan servers,
# ss-server for shadowsocks), and those servers. It writes a deployment file for the
# app that points at it, prints "demo service ready" and runs until it is stopped;
# on exit it stops everything it started.
#
#   scripts/demo-service.sh <build dir> <state dir>
set -euo pipefail
build_dir=$(realpath "${1:-build}")
state=$(realpath -m "${2:-$build_dir/demo}")
bin=$build_dir/bin
mkdir -p "$state"
chmod 700 "$state"

demo_email=${QUOLVA_DEMO_EMAIL:-demo@quolva.test}
demo_password=${QUOLVA_DEMO_PASSWORD:-demo1234}

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 0' INT TERM

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

backend_port=$(free_port)
vmess_port=$(free_port)
trojan_port=$(free_port)
ss_port=$(free_port)
uuid=$(python3 -c 'import uuid; print(uuid.uuid4())')
secret=$(python3 -c 'import secrets; print(secrets.token_urlsafe(18))')

# The backend's CA also issues the trojan server's certificate, so every TLS peer in
# the demo is checked against one CA that the app is told to trust.
ca_dir=$state/ca
"$bin/fake-backend" --port 0 --out "$ca_dir" >/dev/null 2>&1 & probe=$!
for _ in $(seq 50); do [ -f "$ca_dir/ca.pem" ] && break; sleep 0.1; done
kill "$probe" 2>/dev/null || true; wait "$probe" 2>/dev/null || true
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost \
  -keyout "$state/trojan-key.pem" -out "$state/trojan.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > "$state/trojan.ext"
openssl x509 -req -in "$state/trojan.csr" -CA "$ca_dir/ca.pem" -CAkey "$ca_dir/ca-key.pem" -CAcreateserial \
  -days 30 -extfile "$state/trojan.ext" -out "$state/trojan.pem" 2>/dev/null

cat > "$state/vmess-server.json" <<JSON
{"log":{"loglevel":"warning"},
 "inbounds":[{"listen":"127.0.0.1","port":$vmess_port,"protocol":"vmess",
   "settings":{"clients":[{"id":"$uuid","alterId":0}]}}],
 "outbounds":[{"protocol":"freedom"}]}
JSON
cat > "$state/trojan-server.json" <<JSON
{"log":{"loglevel":"warning"},
 "inbounds":[{"listen":"127.0.0.1","port":$trojan_port,"protocol":"trojan",
   "settings":{"clients":[{"password":"$secret"}]},
   "streamSettings":{"network":"tcp","security":"tls",
     "tlsSettings":{"certificates":[{"certificateFile":"$state/trojan.pem","keyFile":"$state/trojan-key.pem"}]}}}],
 "outbounds":[{"protocol":"freedom"}]}
JSON

v2ray -config "$state/vmess-server.json" >"$state/vmess.log" 2>&1 & pids+=($!)
v2ray -config "$state/trojan-server.json" >"$state/trojan.log" 2>&1 & pids+=($!)
ss-server -s 127.0.0.1 -p "$ss_port" -k "$secret" -m chacha20-ietf-poly1305 -u >"$state/ss.log" 2>&1 & pids+=($!)

python3 - "$state/links.txt" "$uuid" "$vmess_port" "$trojan_port" "$ss_port" "$secret" <<'PY'
import base64, json, sys, urllib.parse
out, uuid, vmess, trojan, ss, secret = sys.argv[1:]
vm = {"v": "2", "ps": "\U0001F1F8\U0001F1EC Singapore VMess", "add": "127.0.0.1", "port": vmess, "id": uuid,
      "aid": "0", "scy": "auto", "net": "tcp", "type": "none", "host": "", "path": "", "tls": ""}
links = [
    "vmess://" + base64.b64encode(json.dumps(vm).encode()).decode(),
    f"trojan://{secret}@127.0.0.1:{trojan}?security=tls&sni=localhost&type=tcp#"
    + urllib.parse.quote("\U0001F1EF\U0001F1F5 Tokyo Trojan"),
    "ss://" + base64.urlsafe_b64encode(f"chacha20-ietf-poly1305:{secret}".encode()).decode().rstrip("=")
    + f"@127.0.0.1:{ss}#" + urllib.parse.quote("\U0001F1FB\U0001F1F3 Ha Noi Shadowsocks"),
]
open(out, "w").write("\n".join(links) + "\n")
# The account's second subscription: the shadowsocks server alone.
open(out.replace("links.txt", "links-second.txt"), "w").write(links[2] + "\n")
PY

"$bin/fake-backend" --port "$backend_port" --out "$ca_dir" --links "$state/links.txt" \
  --second-links "$state/links-second.txt" \
  --email "$demo_email" --password "$demo_password" >"$state/backend.log" 2>&1 & pids+=($!)
for _ in $(seq 100); do
  grep -q 'listening' "$state/backend.log" 2>/dev/null && break
  sleep 0.1
done

python3 - "$bin/share/deployment.json" "$state/deployment.json" "$backend_port" "$ca_dir/ca.pem" <<'PY'
import json, sys
src, out, port, ca = sys.argv[1:]
d = json.load(open(src))
base = f"https://127.0.0.1:{port}/"
d.update(apiBaseUrl=base, siteUrl=base, probeUrl=base + "generate_204", ipInfoUrl=base + "json",
         caCertificateFile=ca, purchaseVerificationUrl=base + "purchase/verify.php")
json.dump(d, open(out, "w"), indent=2, ensure_ascii=False)
PY

echo "demo service ready: backend $backend_port, vmess $vmess_port, trojan $trojan_port, shadowsocks $ss_port"
echo "sign in with $demo_email / $demo_password"
wait
