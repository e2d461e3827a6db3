#!/usr/bin/env python3
"""Writes the installer's winget manifest, version 1.10.0, in three files: the version, the
installer and the default locale (en-US). The product's identity comes from app/product.h and
the exit codes from app/exit_codes.h, so that the manifest says what the installer does.

    winget_manifest.py --installer FILE --product app/product.h --exit-codes app/exit_codes.h
                       --out DIR [--url URL]
"""
import argparse
import hashlib
import os
import re
import sys

MANIFEST_VERSION = "1.10.0"
PACKAGE_ID = "Marrowin.Vantrel"
LOCALE = "en-US"

# What winget tells the user for each of the installer's failure codes, by the code's name.
# A code that is added to exit_codes.h stops the build until it has its answer here.
RETURN_RESPONSES = {
    "EXIT_COMMAND_LINE": "invalidParameter",
    "EXIT_FOLDER_REFUSED": "invalidParameter",
    "EXIT_LOG_FILE": "invalidParameter",
    "EXIT_UNSUPPORTED_SYSTEM": "systemNotSupported",
    "EXIT_ANOTHER_INSTALLER": "installInProgress",
    # winget elevates before it starts an installer that requires it: seen only when that failed.
    "EXIT_NOT_ADMINISTRATOR": "contactSupport",
    "EXIT_PRODUCT_RUNNING": "packageInUse",
    "EXIT_VERSION_UNREADABLE": "contactSupport",
    "EXIT_NO_TEMPORARY_FOLDER": "contactSupport",
    "EXIT_NEWER_VERSION": "downgrade",
    "EXIT_DAMAGED_PAYLOAD": "contactSupport",
    "EXIT_INSTALLATION_FAILED": "contactSupport",
    "EXIT_DISK_FULL": "diskFull",
    "EXIT_STEP_FAILED": "contactSupport",
    "EXIT_WIZARD_CLOSED": "cancelledByUser",
    "EXIT_INTERRUPTED_RUN_NOT_UNDONE": "contactSupport",
}


class ManifestError(Exception):
    pass


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def exit_codes(header_text):
    """The (name, value) pairs of the InstallerExitCode enumeration, in their order."""
    enum = re.search(r"enum\s+InstallerExitCode\b[^{]*\{(.*?)\};", header_text, re.S)
    if not enum:
        raise ManifestError("no InstallerExitCode enumeration")
    body = re.sub(r"//[^\n]*", "", enum.group(1))
    codes = []
    for item in body.split(","):
        item = item.strip()
        if not item:
            continue
        match = re.fullmatch(r"(EXIT_[A-Z0-9_]+)\s*=\s*(\d+)", item)
        if not match:
            raise ManifestError(f"an exit code without a plain decimal value: {item!r}")
        codes.append((match.group(1), int(match.group(2))))
    return codes


def expected_return_codes(codes):
    """One entry per non-zero value; two names of the same value must mean the same to winget."""
    entries = {}
    for name, value in codes:
        if value == 0:
            continue
        if name not in RETURN_RESPONSES:
            raise ManifestError(f"{name} has no winget answer in RETURN_RESPONSES")
        response = RETURN_RESPONSES[name]
        if entries.setdefault(value, response) != response:
            raise ManifestError(f"exit code {value} has two winget answers: {entries[value]} and {response}")
    return [(value, response) for value, response in entries.items()]


def product_identity(header_text):
    """The product's constants as the installer writes them into its Uninstall key."""
    def constant(name, pattern=r'L"([^"]*)"'):
        match = re.search(r"\b" + name + r"\s*=\s*" + pattern, header_text)
        if not match:
            raise ManifestError(f"{name} is not in the product header")
        return match.group(1)

    name = constant("product_name")
    version_text = constant("product_version_text")
    major = constant("product_major_version", r"(\d+)")
    # The Uninstall key's name: the name, then the major version unless the name ends in a digit.
    key_name = name if name[-1:].isdigit() else f"{name} {major}"
    return {
        "name": name,
        "display_name": f"{name} {version_text}",
        "key_name": key_name,
        "publisher": constant("product_publisher"),
        "web_address": constant("product_web_address"),
        "display_version": constant("product_numeric_version_text"),
    }


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


PLAIN = re.compile(r"[A-Za-z][A-Za-z0-9 ._-]*")
YAML_WORDS = {"true", "false", "yes", "no", "on", "off", "null", "y", "n"}


def scalar(value):
    if isinstance(value, int):
        return str(value)
    if PLAIN.fullmatch(value) and value.lower() not in YAML_WORDS and value == value.strip():
        return value
    return "'" + value.replace("'", "''") + "'"


def emit(value, indent=0):
    """YAML block lines for mappings (dicts), sequences (lists) and scalars."""
    pad = " " * indent
    lines = []
    if isinstance(value, dict):
        for key, item in value.items():
            if isinstance(item, (dict, list)):
                lines.append(f"{pad}{key}:")
                lines.extend(emit(item, indent + 2))
            else:
                lines.append(f"{pad}{key}: {scalar(item)}")
    else:
        for item in value:
            if isinstance(item, dict):
                inner = emit(item, indent + 2)
                lines.append(f"{pad}- {inner[0].lstrip()}")
                lines.extend(inner[1:])
            else:
                lines.append(f"{pad}- {scalar(item)}")
    return lines


def document(manifest_type, fields):
    schema = f"https://aka.ms/winget-manifest.{manifest_type}.{MANIFEST_VERSION}.schema.json"
    body = dict(fields)
    body["ManifestType"] = manifest_type
    body["ManifestVersion"] = MANIFEST_VERSION
    return "# Written by the build: do not edit.\n" \
           f"# yaml-language-server: $schema={schema}\n\n" + "\n".join(emit(body)) + "\n"


def manifests(installer, product, codes, url):
    common = {"PackageIdentifier": PACKAGE_ID, "PackageVersion": product["display_version"]}
    version = document("version", {**common, "DefaultLocale": LOCALE})
    installer_fields = {
        **common,
        "InstallerType": "exe",
        "Scope": "machine",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        "InstallerSwitches": {
            "Silent": "/S",
            "SilentWithProgress": "/PASSIVE",
            # winget puts the location last, where /D= must be: it takes the rest of the line.
            "InstallLocation": "/D=<INSTALLPATH>",
            # Quoted: winget's own log path lies below the user's profile, whose name may hold blanks.
            "Log": '/LOG="<LOGPATH>"',
        },
        "ExpectedReturnCodes": [{"InstallerReturnCode": value, "ReturnResponse": response}
                                for value, response in expected_return_codes(codes)],
        "UpgradeBehavior": "install",
        "ProductCode": product["key_name"],
        "ElevationRequirement": "elevationRequired",
        "AppsAndFeaturesEntries": [{
            "DisplayName": product["display_name"],
            "Publisher": product["publisher"],
            "DisplayVersion": product["display_version"],
            "ProductCode": product["key_name"],
        }],
        "Installers": [{
            "Architecture": "x86",
            "InstallerUrl": url,
            "InstallerSha256": sha256_of(installer),
        }],
    }
    locale = document("defaultLocale", {
        **common,
        "PackageLocale": LOCALE,
        "Publisher": product["publisher"],
        "PublisherUrl": product["web_address"],
        "PackageName": product["name"],
        "PackageUrl": product["web_address"],
        "License": "Proprietary",
        "ShortDescription": f"{product['name']} by {product['publisher']}",
        "Moniker": product["name"].lower(),
    })
    return {
        f"{PACKAGE_ID}.yaml": version,
        f"{PACKAGE_ID}.installer.yaml": document("installer", installer_fields),
        f"{PACKAGE_ID}.locale.{LOCALE}.yaml": locale,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--installer", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("--exit-codes", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--url", default="")
    args = parser.parse_args()
    try:
        product = product_identity(read_text(args.product))
        codes = exit_codes(read_text(args.exit_codes))
        url = args.url or f"{product['web_address']}/download/{os.path.basename(args.installer)}"
        if not re.match(r"^[Hh][Tt][Tt][Pp][Ss]?://.+$", url):
            raise ManifestError(f"the installer's address is not an http(s) URL: {url}")
        files = manifests(args.installer, product, codes, url)
    except (ManifestError, OSError) as error:
        print(f"winget_manifest: {error}", file=sys.stderr)
        return 1
    for name, text in files.items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
