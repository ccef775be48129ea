# Helpers for end-to-end scripts that deliver over TCP and TLS: certificates made per run (the
# fleet's with the shipped vitalcaster-certs, the odd ones with certtool of gnutls-bin), and the
# receivers of packaging/receivers on loopback ports with them.
# Source it after receivers.sh; callers set `set -euo pipefail` and a trap that calls
# vc_stop_receivers.

# vc_make_certs DIR: in DIR, keys and certificates valid for two days unless said; ca, server
# and client as an administrator makes them with packaging/watch/vitalcaster-certs (RSA), the
# others with certtool (ECDSA):
#   ca.pem              the test CA ("VC Test CA"); other-ca.pem, a second CA nobody trusts
#   server              logs.vc.test, signed by ca        wrongname  other.vc.test, by ca
#   untrusted           logs.vc.test, by other-ca         expired    logs.vc.test, by ca, 2020
#   self                logs.vc.test, self-signed
#   client.p12          CN=$VC_CLIENT_CN (default PC01), by ca, PKCS#12 with the empty password
#                       (and client.pem, client.key)
#   stranger.p12        the same name, by other-ca
#   impostor.p12        CN=impostor, by ca: a fleet member reporting under another's name
# Each NAME has NAME.pem and NAME.key; NAME.sha256 holds its fingerprint as TlsPinSha256 takes it.
vc_make_certs() {
  local dir=$1 cn=${VC_CLIENT_CN:-PC01}
  mkdir -p "$dir"
  (
    cd "$dir"
    key() { certtool --generate-privkey --key-type=ecdsa --outfile "$1.key" 2>/dev/null; }
    template() { printf '%s\n' "$@" >template.txt; }
    # Signed again until the signature is one that Wine's crypt32 can check (vc_wine_checks).
    self_signed() {
      local name=$1
      shift
      key "$name"
      template "$@"
      until certtool --generate-self-signed --load-privkey "$name.key" --template template.txt \
        --outfile "$name.pem" 2>/dev/null && vc_wine_checks "$name.pem"; do :; done
    }
    signed() {
      local name=$1 ca=$2
      shift 2
      key "$name"
      template "$@"
      until certtool --generate-certificate --load-privkey "$name.key" \
        --load-ca-privkey "$ca.key" --load-ca-certificate "$ca.pem" --template template.txt \
        --outfile "$name.pem" 2>/dev/null && vc_wine_checks "$name.pem"; do :; done
    }
    local days='expiration_days = 2' server=('cn = "logs.vc.test"' 'dns_name = "logs.vc.test"')
    local certs="$VC_SOURCE_DIR/packaging/watch/vitalcaster-certs"
    "$certs" --days 2 ca "VC Test CA" >/dev/null
    "$certs" --days 2 server logs.vc.test >/dev/null
    "$certs" --days 2 client "$cn" >/dev/null
    [ "$cn" = client ] || { mv "$cn.p12" client.p12 && mv "$cn.pem" client.pem; }
    openssl pkcs12 -in client.p12 -passin pass: -nodes -nocerts -out client.key 2>/dev/null
    self_signed other-ca 'cn = "Other CA"' ca cert_signing_key "$days"
    signed wrongname ca 'cn = "other.vc.test"' 'dns_name = "other.vc.test"' tls_www_server "$days"
    signed untrusted other-ca "${server[@]}" tls_www_server "$days"
    signed expired ca "${server[@]}" tls_www_server \
      'activation_date = "2020-01-01 00:00:00"' 'expiration_date = "2020-01-02 00:00:00"'
    self_signed self "${server[@]}" tls_www_server "$days"
    signed stranger other-ca "cn = \"$cn\"" tls_www_client "$days"
    signed impostor ca 'cn = "impostor"' tls_www_client "$days"
    for name in stranger impostor; do
      certtool --to-p12 --load-privkey "$name.key" --load-certificate "$name.pem" \
        --p12-name "$name" --empty-password --outder --outfile "$name.p12" 2>/dev/null
    done
    for name in server wrongname untrusted expired self; do
      echo "sha256:$(certtool --fingerprint --hash sha256 --infile "$name.pem" 2>/dev/null)" \
        >"$name.sha256"
    done
    rm -f template.txt
  )
}

# vc_wine_checks CERT: whether Wine's crypt32 can check the ECDSA P-256 signature on CERT (any
# other signature passes). It hands BCryptVerifySignature r and s without their leading zero
# bytes (63 bytes instead of 64 when r or s is below 2^248, about one signature in 128), so such
# a signature never verifies under Wine and a valid certificate is "not trusted"; Windows pads
# them. Linux and Windows builds take either.
vc_wine_checks() {
  local offset digits
  offset=$(openssl asn1parse -in "$1" | tail -n 1 | cut -d: -f1 | tr -d ' ')
  digits=$(openssl asn1parse -in "$1" -strparse "$offset" 2>/dev/null | grep INTEGER |
    sed -e 's/.*INTEGER *://' -e 's/^0*//' | awk '{ print length($0) }')
  [ -z "$digits" ] || ! echo "$digits" | awk '$1 <= 62 { bad = 1 } END { exit !bad }'
}

# vc_make_rsa_clients DIR: beside the certificates that vc_make_certs made in DIR, the client
# certificates once more with RSA keys (client-rsa.p12 by ca, stranger-rsa.p12 by other-ca,
# CN=$VC_CLIENT_CN): Wine's PKCS#12 import and Schannel take RSA keys only.
vc_make_rsa_clients() {
  local dir=$1 cn=${VC_CLIENT_CN:-PC01} name ca
  for name in client:ca stranger:other-ca; do
    ca=${name#*:}
    name=${name%%:*}-rsa
    certtool --generate-privkey --key-type=rsa --bits=2048 --outfile "$dir/$name.key" 2>/dev/null
    printf '%s\n' "cn = \"$cn\"" tls_www_client 'expiration_days = 2' >"$dir/$name.txt"
    certtool --generate-certificate --load-privkey "$dir/$name.key" \
      --load-ca-privkey "$dir/$ca.key" --load-ca-certificate "$dir/$ca.pem" \
      --template "$dir/$name.txt" --outfile "$dir/$name.pem" 2>/dev/null
    certtool --to-p12 --load-privkey "$dir/$name.key" --load-certificate "$dir/$name.pem" \
      --p12-name "$name" --empty-password --outder --outfile "$dir/$name.p12" 2>/dev/null
    rm -f "$dir/$name.txt"
  done
}

# vc_free_tcp_port: a TCP port of loopback that nothing listens on now.
vc_free_tcp_port() {
  "$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# vc_shown_pin FILE: the fingerprint in FILE (NAME.sha256) in the notation a refusal shows it:
# sha256:AB:CD:...
vc_shown_pin() {
  echo "sha256:$(sed -e 's/^sha256://' -e 's/../&:/g' -e 's/:$//' "$1" | tr 'a-f' 'A-F')"
}

# vc_write_settings FILE KEY=VALUE...: a settings file of these keys, after the server
# (127.0.0.1) and with nothing else to report.
vc_write_settings() {
  local file=$1
  shift
  { echo "[Config]"; echo "SyslogServerIp=127.0.0.1"; printf '%s\n' "$@"; } | sed 's/$/\r/' >"$file"
}

# vc_count_filed LOGDIR TEXT: how many reports filed under LOGDIR hold TEXT, probes left out.
vc_count_filed() {
  find "$1" -name '*.log' ! -name vc-probe.log -exec cat {} + | grep -c "$2" || true
}

# vc_wait_listening PORT: waits until something listens on TCP PORT of loopback (15 s at most).
vc_wait_listening() {
  wait_for 15 vc_tcp_listening "$1" || { echo "nothing listens on TCP port $1" >&2; return 1; }
}
vc_tcp_listening() { ss -Hltn "sport = :$1" 2>/dev/null | grep -q .; }

# vc_start_rsyslog_tls DIR UDP_PORT TLS_PORT CERTS SERVER PEER: rsyslog with both shipped
# configurations, the UDP one on UDP_PORT (its ruleset files the reports into DIR/log), the TLS
# input on TLS_PORT with CERTS/SERVER.pem and .key, CERTS/ca.pem, permitted peer PEER; with a
# seventh argument TCP_PORT, a plain TCP input into the same ruleset as well.
vc_start_rsyslog_tls() {
  local dir=$1 udp=$2 tls=$3 certs=$4 server=$5 peer=$6 tcp=${7:-}
  mkdir -p "$dir"
  sed -e "s/port=\"6514\"/port=\"$tls\"/" -e "s#\"\\*\\.example\\.com\"#\"$peer\"#" \
    -e "s#/etc/rsyslog.d/vitalcaster-tls/ca.pem#$certs/ca.pem#" \
    -e "s#/etc/rsyslog.d/vitalcaster-tls/server.pem#$certs/$server.pem#" \
    -e "s#/etc/rsyslog.d/vitalcaster-tls/server.key#$certs/$server.key#" \
    "$VC_SOURCE_DIR/packaging/receivers/rsyslog-vitalcaster-tls.conf" >"$dir/tls.conf"
  [ -z "$tcp" ] || printf 'input(type="imtcp" port="%s" address="127.0.0.1" ruleset="vitalcaster")\n' \
    "$tcp" >>"$dir/tls.conf"
  VC_RSYSLOG_EXTRA="$dir/tls.conf" vc_start_rsyslog "$dir" "$udp"
  vc_wait_listening "$tls"
  [ -z "$tcp" ] || vc_wait_listening "$tcp"
}

# vc_start_syslog_ng_tls DIR UDP_PORT TLS_PORT CERTS SERVER COMMAND...: syslog-ng with both
# shipped configurations, filing into DIR/log; the TLS source on TLS_PORT with CERTS/SERVER.
vc_start_syslog_ng_tls() {
  local dir=$1 udp=$2 tls=$3 certs=$4 server=$5
  shift 5
  mkdir -p "$dir"
  sed -e "s/port(6514)/port($tls) ip(\"127.0.0.1\")/" -e "s#/var/log/vitalcaster#$dir/log#" \
    -e "s#/etc/syslog-ng/vitalcaster-tls/ca.pem#$certs/ca.pem#" \
    -e "s#/etc/syslog-ng/vitalcaster-tls/server.pem#$certs/$server.pem#" \
    -e "s#/etc/syslog-ng/vitalcaster-tls/server.key#$certs/$server.key#" \
    "$VC_SOURCE_DIR/packaging/receivers/syslog-ng-vitalcaster-tls.conf" >"$dir/tls.conf"
  VC_SYSLOG_NG_EXTRA="$dir/tls.conf" vc_start_syslog_ng "$dir" "$udp" "$@"
  vc_wait_listening "$tls"
}

# vc_start_tls_receivers WORK CERTS PEER: one rsyslog per server certificate of vc_make_certs
# (server, untrusted, wrongname, expired, self; in WORK/rs-NAME, permitted peer PEER) and one
# syslog-ng with CERTS/server (ng, in WORK/ng). Fills the arrays tls_port, udp_port and log_dir,
# keyed by those names.
vc_start_tls_receivers() {
  local work=$1 certs=$2 peer=$3 server syslog_ng
  declare -gA tls_port udp_port log_dir
  for server in server untrusted wrongname expired self; do
    tls_port[$server]=$(vc_free_tcp_port)
    udp_port[$server]=$(rsyslog_free_port)
    log_dir[$server]=$work/rs-$server/log
    vc_start_rsyslog_tls "$work/rs-$server" "${udp_port[$server]}" "${tls_port[$server]}" \
      "$certs" "$server" "$peer"
  done
  read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
  if [ ${#syslog_ng[@]} -eq 0 ]; then
    echo "syslog-ng is not installed and tools/syslog-ng-local could not unpack it" >&2
    return 1
  fi
  tls_port[ng]=$(vc_free_tcp_port)
  udp_port[ng]=$(rsyslog_free_port)
  log_dir[ng]=$work/ng/log
  vc_start_syslog_ng_tls "$work/ng" "${udp_port[ng]}" "${tls_port[ng]}" "$certs" server \
    "${syslog_ng[@]}"
}

# vc_make_hostile_certs DIR: beside the certificates that vc_make_certs made in DIR, server
# certificates that a client must refuse, or must take only on its own terms (each for
# logs.vc.test by ca unless said; NAME.pem, NAME.key, NAME.sha256 as above):
#   future      not valid before tomorrow
#   othernames  the URI alternative name "logs.vc.test", common name logs.vc.test, no
#               DNS name
#   address     address entries 127.0.0.1 and ::1, common name logs.vc.test, no DNS name
#   dnsaddress  the DNS name "127.0.0.1", no address entry
#   cnonly      common name logs.vc.test, no alternative name at all
#   clientonly  extended key usage clientAuth only
#   rsa1024     an RSA key of 1024 bits
#   sha1        signed with SHA-1
#   chained     by an intermediate CA (intermediate.pem) of a CA of its own, chain-ca.pem (ca
#               allows no CA below it); chained-send.pem holds the leaf and the intermediate,
#               as a server sends them
# Their keys are ECDSA unless VC_HOSTILE_KEY_TYPE says otherwise ("--key-type=rsa --bits=2048"
# for Wine, whose ECDSA check is not to be leaned on).
vc_make_hostile_certs() {
  local dir=$1 days='expiration_days = 3' tomorrow later
  tomorrow=$(date -u -d '+1 day' '+%Y-%m-%d %H:%M:%S')
  later=$(date -u -d '+3 days' '+%Y-%m-%d %H:%M:%S')
  (
    cd "$dir"
    make() {
      local name=$1 ca=$2 keytype=$3
      shift 3
      # shellcheck disable=SC2086
      certtool --generate-privkey $keytype --outfile "$name.key" 2>/dev/null
      printf '%s\n' "$@" >"$name.txt"
      certtool --generate-certificate ${VC_CERT_HASH:+--hash "$VC_CERT_HASH"} \
        --load-privkey "$name.key" --load-ca-privkey "$ca.key" --load-ca-certificate "$ca.pem" \
        --template "$name.txt" --outfile "$name.pem" 2>/dev/null
      rm -f "$name.txt"
      echo "sha256:$(certtool --fingerprint --hash sha256 --infile "$name.pem" 2>/dev/null)" \
        >"$name.sha256"
    }
    local ec=${VC_HOSTILE_KEY_TYPE:---key-type=ecdsa} name='cn = "logs.vc.test"' dns='dns_name = "logs.vc.test"'
    make future ca "$ec" "$name" "$dns" tls_www_server "activation_date = \"$tomorrow\"" \
      "expiration_date = \"$later\""
    make othernames ca "$ec" "$name" 'uri = "logs.vc.test"' \
      tls_www_server "$days"
    make address ca "$ec" "$name" 'ip_address = "127.0.0.1"' 'ip_address = "::1"' tls_www_server \
      "$days"
    make dnsaddress ca "$ec" 'cn = "127.0.0.1"' 'dns_name = "127.0.0.1"' tls_www_server "$days"
    make cnonly ca "$ec" "$name" tls_www_server "$days"
    make clientonly ca "$ec" "$name" "$dns" tls_www_client "$days"
    make rsa1024 ca "--key-type=rsa --bits=1024" "$name" "$dns" tls_www_server "$days"
    VC_CERT_HASH=SHA1 make sha1 ca "$ec" "$name" "$dns" tls_www_server "$days"
    # shellcheck disable=SC2086
    certtool --generate-privkey $ec --outfile chain-ca.key 2>/dev/null
    printf '%s\n' 'cn = "VC Chain CA"' ca cert_signing_key "$days" >chain-ca.txt
    certtool --generate-self-signed --load-privkey chain-ca.key --template chain-ca.txt \
      --outfile chain-ca.pem 2>/dev/null
    rm -f chain-ca.txt
    make intermediate chain-ca "$ec" 'cn = "VC Intermediate CA"' ca cert_signing_key "$days"
    make chained intermediate "$ec" "$name" "$dns" tls_www_server "$days"
    cat chained.pem intermediate.pem >chained-send.pem
  )
}

# vc_hostile_serve WORK NAME MODE [OPTIONS]: lib/hostile_server.py MODE on a free loopback port,
# the bytes it received in WORK/NAME.received, its process id added to WORK/servers.pids (for
# the caller's cleanup); sets port[NAME] (declare -A port first). 1 when it did not start.
vc_hostile_serve() {
  local work=$1 name=$2 mode=$3
  shift 3
  port[$name]=$(vc_free_tcp_port)
  : >"$work/$name.received"
  "$PYTHON" "$(dirname "${BASH_SOURCE[0]}")/hostile_server.py" "$mode" "${port[$name]}" \
    "$work/$name.received" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  echo $! >>"$work/servers.pids"
  wait_for 10 grep -qs ready "$work/$name.out"
}
