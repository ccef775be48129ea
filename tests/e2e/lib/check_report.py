#!/usr/bin/env python3
"""Checks one JSON line stored by the test rsyslog against what the composer meant.

usage: check_report.py JSON_FILE LINE_NUMBER FORM CONTENT HOST [ROOT_TOTAL_GB]
FORM is rfc5424 or bsd; CONTENT is one of nothing, cpu, pct, gb, alert, all.
"""
import json
import re
import sys

PCT = r"-?\d+\.\d{2}%"


def fail(message, record):
    sys.exit(f"{message}\n  stored: {json.dumps(record)}")


def volumes_5424(sd, kind):
    value = PCT if kind == "pct" else r"\d+/\d+"
    element = re.match(r'\[diskstats\$123456((?: drv="[A-Z]:' + value + r'")+)\]', sd)
    if not element:
        return None
    return dict(re.findall(r'drv="([A-Z]):([^"]+)"', element.group(1)))


def check(record, form, content, host, root_total_gb):
    if record["app"] != "vitalcaster":
        fail("app name is not vitalcaster", record)
    if record["host"].lower() != host.lower():
        fail(f"host is not {host}", record)
    alert = content in ("alert", "all")
    if record["pri"] != ("161" if alert else "166"):
        fail("wrong priority", record)
    wants_cpu = content in ("cpu", "all")
    volume_kind = {"pct": "pct", "gb": "gb", "all": "gb"}.get(content)
    if form == "rfc5424":
        sd = record["sd"]
        volumes = None
        if volume_kind:
            volumes = volumes_5424(sd, volume_kind)
            if volumes is None:
                fail("no diskstats element first", record)
            sd = sd[sd.index("]") + 1:]
        cpu = re.fullmatch(r'\[cpustats\$123456 cpuLoad="(' + PCT + r')"\]', sd)
        if wants_cpu and not cpu:
            fail("no cpustats element", record)
        if not wants_cpu and not volume_kind and record["sd"] != "-":
            fail("structured data should be nil", record)
        if record["msg"] != ("Low disk space" if alert else "Host is alive"):
            fail("wrong message", record)
    else:
        msg = record["msg"].strip()
        if not wants_cpu and not volume_kind and not alert:
            if msg != "Host is alive":
                fail("wrong liveness text", record)
            return
        body = json.loads(msg)
        keys = list(body)
        if wants_cpu and (keys[0] != "cpuLoad" or not re.fullmatch(PCT, body["cpuLoad"])):
            fail("cpuLoad is not the first member", record)
        if alert and (keys[-1] != "alert" or body["alert"] != "Low disk space"):
            fail("alert is not the last member", record)
        volumes = {k[4:]: v for k, v in body.items() if k.startswith("drv_")}
        if bool(volumes) != bool(volume_kind):
            fail("volume members do not match the settings", record)
    if volume_kind:
        if "C" not in volumes:
            fail("no entry for C", record)
        pattern = PCT if volume_kind == "pct" else r"\d+/\d+"
        for letter, value in volumes.items():
            if not re.fullmatch(pattern, value):
                fail(f"entry {letter} is malformed", record)
        if volume_kind == "gb" and root_total_gb is not None:
            total = int(volumes["C"].split("/")[1])
            if total != root_total_gb:
                fail(f"C total is not {root_total_gb} GB", record)


def main():
    path, line, form, content, host = sys.argv[1:6]
    root_total_gb = int(sys.argv[6]) if len(sys.argv) > 6 else None
    with open(path, encoding="utf-8") as f:
        record = json.loads(f.read().splitlines()[int(line) - 1])
    check(record, form, content, host, root_total_gb)


main()
