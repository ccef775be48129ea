#!/usr/bin/env python3
"""Makes one test certificate with what certtool cannot write: names with a NUL byte inside
(and, beside them, a chosen extended key usage, RSA key size, addresses as alternative names).

make_cert.py OUT ISSUER|self [options]: writes OUT.pem, OUT.key (PKCS #8 PEM) and OUT.sha256
("sha256:hex", as TlsPinSha256 takes it). ISSUER names ISSUER.pem and ISSUER.key.
Options: --cn TEXT (may be given more than once), --dns TEXT, --ip ADDRESS, --eku server|client|
none, --ca, --rsa BITS (default: ECDSA P-256), --days N (default 2), --since
YYYY-MM-DD (default: an hour ago). In TEXT, "\\0"
stands for a NUL byte.
"""
import argparse
import datetime
import hashlib
import ipaddress
import subprocess

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID


def text(value):
    return value.replace("\\0", "\0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("issuer")
    parser.add_argument("--cn", action="append", default=[])
    parser.add_argument("--dns", action="append", default=[])
    parser.add_argument("--ip", action="append", default=[])
    parser.add_argument("--eku", choices=["server", "client", "none"], default="server")
    parser.add_argument("--ca", action="store_true")
    parser.add_argument("--rsa", type=int, default=0)
    parser.add_argument("--days", type=int, default=2)
    parser.add_argument("--since")
    args = parser.parse_args()

    if args.rsa:
        key = rsa.generate_private_key(public_exponent=65537, key_size=args.rsa)
    else:
        key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text(cn)) for cn in args.cn])
    if args.issuer == "self":
        issuer_name, issuer_key = subject, key
    else:
        with open(args.issuer + ".pem", "rb") as f:
            issuer_name = x509.load_pem_x509_certificate(f.read()).subject
        # Through openssl: certtool writes EC keys whose scalar may be a byte short, which
        # cryptography refuses to read.
        pem = subprocess.run(["openssl", "pkey", "-in", args.issuer + ".key"], check=True,
                             capture_output=True).stdout
        issuer_key = serialization.load_pem_private_key(pem, password=None)
    now = datetime.datetime.now(datetime.timezone.utc)
    since = now - datetime.timedelta(hours=1)
    if args.since:
        since = datetime.datetime.fromisoformat(args.since).replace(tzinfo=datetime.timezone.utc)
    builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer_name)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(since)
               .not_valid_after(since + datetime.timedelta(days=args.days))
               .add_extension(x509.BasicConstraints(ca=args.ca, path_length=None), critical=True))
    names = [x509.DNSName(text(name)) for name in args.dns]
    names += [x509.IPAddress(ipaddress.ip_address(address)) for address in args.ip]
    if names:
        builder = builder.add_extension(x509.SubjectAlternativeName(names), critical=False)
    usages = {"server": [ExtendedKeyUsageOID.SERVER_AUTH],
              "client": [ExtendedKeyUsageOID.CLIENT_AUTH]}.get(args.eku)
    if usages and not args.ca:
        builder = builder.add_extension(x509.ExtendedKeyUsage(usages), critical=False)
    # An ECDSA signature is made again until r and s are both of full length: Wine's crypt32
    # cannot check one whose r or s is shorter (tls.sh, vc_wine_checks).
    while True:
        certificate = builder.sign(issuer_key, hashes.SHA256())
        if not isinstance(issuer_key, ec.EllipticCurvePrivateKey):
            break
        r, s = decode_dss_signature(certificate.signature)
        if min(r.bit_length(), s.bit_length()) > issuer_key.curve.key_size - 8:
            break
    der = certificate.public_bytes(serialization.Encoding.DER)
    with open(args.out + ".pem", "wb") as f:
        f.write(certificate.public_bytes(serialization.Encoding.PEM))
    with open(args.out + ".key", "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(args.out + ".sha256", "w") as f:
        f.write("sha256:" + hashlib.sha256(der).hexdigest() + "\n")


if __name__ == "__main__":
    main()
