"""Test certificate authority and server certificate, made with the openssl command.

Every fake makes its own CA, so two fakes never trust each other's certificates. The
server certificate names 127.0.0.1 and localhost unless other names are asked for (a
certificate for a wrong name shows that clients check the host).
"""

import os
import subprocess

CA_CONFIG = """[req]
distinguished_name = dn
prompt = no
[dn]
CN = {name}
[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
"""

SERVER_EXTENSIONS = """basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = {names}
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""

EC_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def _openssl(args, folder):
    result = subprocess.run(["openssl"] + args, cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], result.stderr.strip()))


def _write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="ascii") as out:
        out.write(text)


def _alt_names(hosts):
    names = []
    for host in hosts:
        is_ip = all(part.isdigit() for part in host.split(".")) and host.count(".") == 3
        names.append(("IP:" if is_ip else "DNS:") + host)
    return ",".join(names)


def make_certificates(folder, hosts=("127.0.0.1", "localhost")):
    """Writes ca.pem, server.pem and server.key into the folder; returns their paths."""
    os.makedirs(folder, exist_ok=True)
    tag = os.urandom(4).hex()
    _write(folder, "ca.cnf", CA_CONFIG.format(name="Yingce Test CA " + tag))
    _openssl(["req", "-x509"] + EC_KEY + ["-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
                                          "-config", "ca.cnf", "-extensions", "v3_ca"], folder)
    _write(folder, "server.ext", SERVER_EXTENSIONS.format(names=_alt_names(hosts)))
    _openssl(["req"] + EC_KEY + ["-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=" + hosts[0]],
             folder)
    _openssl(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
              "-days", "30", "-extfile", "server.ext", "-out", "server.pem"], folder)
    return tuple(os.path.join(folder, name) for name in ("ca.pem", "server.pem", "server.key"))
