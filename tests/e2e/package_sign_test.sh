#!/usr/bin/env bash
# The Windows packages signed with Authenticode (tools/package-windows, as `make package` runs
# it): with a throwaway code-signing CA and certificate made for this run, the program (the
# same bytes in the zip and in the MSI) and the MSI verify with osslsigncode against that CA, but
# not against another CA, and not once changed after signing; the signed program still runs
# under Wine. Without a certificate both are built unsigned, and one line says so. Skipped (77)
# without the Windows build or osslsigncode.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_WIN_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
if [ ! -f "$VC_WIN_BUILD_DIR/CPackConfig.cmake" ] || [ ! -f "$VC_WIN_BUILD_DIR/vitalcaster.exe" ]; then
  echo "no Windows build in $VC_WIN_BUILD_DIR (make build-win)" >&2
  exit 77
fi
command -v osslsigncode >/dev/null || { echo "osslsigncode is not installed" >&2; exit 77; }
work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
unset VC_SIGN_PFX VC_SIGN_PASSWORD VC_SIGN_TIMESTAMP

# ca NAME: a certificate authority NAME.pem / NAME.key, valid for two days.
ca() {
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/$1.key" -out "$work/$1.pem" -days 2 \
    -subj "/CN=VC Test $1" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
ca code-ca
ca other-ca
openssl req -newkey rsa:2048 -nodes -keyout "$work/publisher.key" -out "$work/publisher.csr" \
  -subj "/CN=VC Test Publisher" 2>/dev/null
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
  extendedKeyUsage=codeSigning >"$work/publisher.ext"
openssl x509 -req -in "$work/publisher.csr" -CA "$work/code-ca.pem" -CAkey "$work/code-ca.key" \
  -CAcreateserial -days 2 -extfile "$work/publisher.ext" -out "$work/publisher.pem" 2>/dev/null
# A password that a shell would split or expand.
password='pa$$ word "1"'
openssl pkcs12 -export -in "$work/publisher.pem" -inkey "$work/publisher.key" \
  -certfile "$work/code-ca.pem" -out "$work/publisher.p12" -passout "pass:$password"

# verifies FILE CA: osslsigncode's verdict on FILE against CA alone.
verifies() { osslsigncode verify -CAfile "$work/$2.pem" -in "$1" >"$work/verify.out" 2>&1; }
# package DIST: the Windows packages into DIST, the program of each unpacked beside them.
package() {
  local dist=$1
  "$VC_SOURCE_DIR/tools/package-windows" "$VC_WIN_BUILD_DIR" "$dist" >"$dist.out" 2>&1 ||
    { cat "$dist.out" >&2; fail "tools/package-windows failed"; return 1; }
  zip=$(find "$dist" -name 'vitalcaster-*-win64.zip')
  msi=$(find "$dist" -name 'vitalcaster-*-x64.msi')
  [ -n "$zip" ] && [ -n "$msi" ] || { fail "no zip and MSI in $dist: $(ls "$dist")"; return 1; }
  python3 -m zipfile -e "$zip" "$dist/zip"
  zip_exe=$(find "$dist/zip" -name vitalcaster.exe)
  mkdir "$dist/msi"
  msiextract -C "$dist/msi" "$msi" >/dev/null
  msi_exe=$(find "$dist/msi" -name vitalcaster.exe)
  cmp -s "$zip_exe" "$msi_exe" || fail "the zip and the MSI carry different programs"
}

# Unsigned, said in one line.
package "$work/unsigned"
[ "$(cat "$work/unsigned.out")" = "No code-signing certificate (VC_SIGN_PFX): vitalcaster.exe and the MSI are not signed" ] ||
  fail "unsigned packaging said: $(cat "$work/unsigned.out")"
! verifies "$zip_exe" code-ca || fail "the unsigned program verifies: $(cat "$work/verify.out")"
! verifies "$msi" code-ca || fail "the unsigned MSI verifies: $(cat "$work/verify.out")"

# Signed.
VC_SIGN_PFX="$work/publisher.p12" VC_SIGN_PASSWORD="$password" package "$work/signed"
grep -q '^Signed with publisher.p12: .*vitalcaster.exe$' "$work/signed.out" &&
  grep -q '^Signed with publisher.p12: .*\.msi$' "$work/signed.out" ||
  fail "signed packaging said: $(cat "$work/signed.out")"
for file in "$zip_exe" "$msi"; do
  verifies "$file" code-ca || fail "${file##*/} does not verify: $(cat "$work/verify.out")"
  grep -q 'Signature verification: ok' "$work/verify.out" || fail "${file##*/}: $(cat "$work/verify.out")"
  echo "${file##*/}: signer$(grep -m1 'Subject:' "$work/verify.out" | tr -s ' \t' ' '); $(grep 'Signature verification' "$work/verify.out")"
  ! grep -q 'Timestamp time:' "$work/verify.out" || fail "${file##*/} is timestamped unasked"
  ! verifies "$file" other-ca || fail "${file##*/} verifies against another CA"
done
[ "$(stat -c %s "$zip_exe")" -lt 1048576 ] || fail "the signed program is 1 MB or more"
# The version resource that allow-lists and detection rules read beside the publisher: its
# strings (UTF-16 NAME, NUL, VALUE pairs) carry the project's version.
# (The version in four numbers: 1.0 is 1.0.0.0.)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$VC_WIN_BUILD_DIR/CPackConfig.cmake" |
  awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 }')
resource=$(python3 - "$zip_exe" <<'PY'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16-le", errors="replace")
for name in ("CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion"):
    found = re.search(name + "\x00+([^\x00]+)", text)
    print(name + "=" + (found.group(1) if found else ""))
PY
)
echo "version resource: $(tr '\n' ';' <<<"$resource")"
for pair in CompanyName=Vitalcaster ProductName=Vitalcaster FileVersion="$version" \
  ProductVersion="$version"; do
  grep -qxF "$pair" <<<"$resource" || fail "the version resource lacks $pair"
done
grep -q '^FileDescription=..' <<<"$resource" || fail "the version resource has no description"

# Changed after signing: one byte of the program's code, a property of the MSI.
cp "$zip_exe" "$work/changed.exe"
printf '\x90' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc status=none
! verifies "$work/changed.exe" code-ca || fail "a changed program verifies"
echo "changed program: $(grep -i 'mismatch\|failed' "$work/verify.out" | head -2 | tr '\n' ' ')"
cp "$msi" "$work/changed.msi"
msibuild "$work/changed.msi" -q "UPDATE \`Property\` SET \`Value\` = 'changed' WHERE \`Property\` = 'ARPCOMMENTS'"
! verifies "$work/changed.msi" code-ca || fail "a changed MSI verifies"
echo "changed MSI: $(grep -i 'mismatch\|failed' "$work/verify.out" | head -2 | tr '\n' ' ')"

# Timestamped by an RFC 3161 server on loopback (its own certificate, for time stamping, by the
# same CA): the signatures verify with the timestamp's chain too.
openssl req -newkey rsa:2048 -nodes -keyout "$work/tsa.key" -out "$work/tsa.csr" \
  -subj "/CN=VC Test Timestamps" 2>/dev/null
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
  extendedKeyUsage=critical,timeStamping >"$work/tsa.ext"
openssl x509 -req -in "$work/tsa.csr" -CA "$work/code-ca.pem" -CAkey "$work/code-ca.key" \
  -CAcreateserial -days 2 -extfile "$work/tsa.ext" -out "$work/tsa.pem" 2>/dev/null
printf '%s\n' '[ tsa ]' 'default_tsa = vc_tsa' '[ vc_tsa ]' "serial = $work/tsa.serial" \
  "signer_cert = $work/tsa.pem" "signer_key = $work/tsa.key" "certs = $work/code-ca.pem" \
  'signer_digest = sha256' 'default_policy = 1.3.6.1.4.1.4146.2.3' 'digests = sha256, sha1' \
  'accuracy = secs:1' 'ess_cert_id_alg = sha256' >"$work/tsa.cnf"
echo 01 >"$work/tsa.serial"
coproc tsa { exec python3 "$VC_SOURCE_DIR/tests/e2e/lib/timestamp_server.py" "$work/tsa.cnf"; }
read -r -t 10 tsa_port <&"${tsa[0]}" || fail "the timestamp server did not start"
VC_SIGN_PFX="$work/publisher.p12" VC_SIGN_PASSWORD="$password" \
  VC_SIGN_TIMESTAMP="http://127.0.0.1:$tsa_port/" package "$work/stamped"
for file in "$zip_exe" "$msi"; do
  osslsigncode verify -CAfile "$work/code-ca.pem" -TSA-CAfile "$work/code-ca.pem" -in "$file" \
    >"$work/verify.out" 2>&1 || fail "timestamped ${file##*/} does not verify: $(cat "$work/verify.out")"
  grep -q 'Timestamp time:' "$work/verify.out" || fail "${file##*/} carries no timestamp: $(cat "$work/verify.out")"
  echo "${file##*/}: $(grep -m1 'Timestamp time:' "$work/verify.out" | tr -s ' \t' ' ')"
done
kill "$tsa_PID" 2>/dev/null || true

# A wrong password signs nothing and fails the packaging.
if VC_SIGN_PFX="$work/publisher.p12" VC_SIGN_PASSWORD=wrong \
  "$VC_SOURCE_DIR/tools/package-windows" "$VC_WIN_BUILD_DIR" "$work/wrong" >/dev/null 2>&1; then
  fail "packaging with a wrong password succeeded"
fi

# The signed program still loads and runs: without settings, its one line.
if [ -x /usr/lib/wine/wine64 ]; then
  out=$("$VC_SOURCE_DIR/tools/wine-run" "$zip_exe" run 2>/dev/null | tr -d '\r') ||
    fail "the signed program exited with $?"
  [ "$out" = "Could not load settings" ] || fail "the signed program printed '$out'"
fi
finish "package_sign: program and MSI signed, verified against their CA only, changed files refused"
