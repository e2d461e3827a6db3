#!/usr/bin/env python3
"""The winget manifest that the build writes beside the installer: each file valid against
winget's schema of its type, the three consistent, the hash the built installer's, the exit
codes those of app/exit_codes.h with winget's answer for each, and the Uninstall key's values.

    winget_manifest_test.py --manifests DIR --installer FILE --source REPO --schemas DIR
"""
import argparse
import copy
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import jsonschema
import yaml

ARGS = None
PACKAGE = "Marrowin.Vantrel"
FILES = {
    "version": f"{PACKAGE}.yaml",
    "installer": f"{PACKAGE}.installer.yaml",
    "defaultLocale": f"{PACKAGE}.locale.en-US.yaml",
}

# winget's answer for each code, by its name in app/exit_codes.h: the decided answers, kept
# apart from the build's own table so that a wrong answer there fails here.
RESPONSES = {
    "EXIT_COMMAND_LINE": "invalidParameter",
    "EXIT_FOLDER_REFUSED": "invalidParameter",
    "EXIT_LOG_FILE": "invalidParameter",
    "EXIT_UNSUPPORTED_SYSTEM": "systemNotSupported",
    "EXIT_ANOTHER_INSTALLER": "installInProgress",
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


def source(*parts):
    return os.path.join(ARGS.source, *parts)


def load_yaml(path):
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def schema(manifest_type):
    with open(os.path.join(ARGS.schemas, f"manifest.{manifest_type}.1.10.0.json"), encoding="utf-8") as f:
        return json.load(f)


def schema_errors(manifest_type, document):
    validator = jsonschema.Draft7Validator(schema(manifest_type))
    return sorted(f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(document))


def header_exit_codes():
    """name -> value of every enumerator of InstallerExitCode, read from the header itself."""
    with open(source("app", "exit_codes.h"), encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"enum\s+InstallerExitCode[^{]*\{(.*?)\};", text, re.S).group(1)
    return {name: int(value) for name, value in re.findall(r"\b(EXIT_[A-Z0-9_]+)\s*=\s*(\d+)", body)}


def product_constant(name):
    with open(source("app", "product.h"), encoding="utf-8") as f:
        return re.search(r"\b" + name + r'\s*=\s*L"([^"]*)"', f.read()).group(1)


class BuiltManifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.docs = {kind: load_yaml(os.path.join(ARGS.manifests, name)) for kind, name in FILES.items()}

    def test_each_file_is_valid_against_winget_schema_of_its_type(self):
        for kind, document in self.docs.items():
            with self.subTest(kind):
                self.assertEqual(document["ManifestType"], kind)
                self.assertEqual(document["ManifestVersion"], "1.10.0")
                self.assertEqual(schema_errors(kind, document), [])

    def test_the_validation_catches_a_wrong_value(self):
        # A manifest the schema refuses must fail the check above, or that check proves nothing.
        broken = copy.deepcopy(self.docs["installer"])
        broken["ExpectedReturnCodes"][0]["ReturnResponse"] = "tryAgainLater"
        broken["Installers"][0]["InstallerSha256"] = "00"
        errors = schema_errors("installer", broken)
        self.assertEqual(len(errors), 2, errors)

    def test_the_three_files_name_the_same_package(self):
        for kind, document in self.docs.items():
            with self.subTest(kind):
                self.assertEqual(document["PackageIdentifier"], PACKAGE)
                self.assertEqual(document["PackageVersion"], product_constant("product_numeric_version_text"))
        self.assertEqual(self.docs["version"]["DefaultLocale"], self.docs["defaultLocale"]["PackageLocale"])
        self.assertEqual(self.docs["defaultLocale"]["PackageLocale"], "en-US")

    def test_hash_is_the_built_installers(self):
        with open(ARGS.installer, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        installers = self.docs["installer"]["Installers"]
        self.assertEqual(len(installers), 1)
        self.assertEqual(installers[0]["InstallerSha256"].lower(), digest)
        self.assertEqual(installers[0]["Architecture"], "x86")
        self.assertRegex(installers[0]["InstallerUrl"], r"^https?://\S+$")

    def test_installer_kind_scope_elevation_and_switches(self):
        installer = self.docs["installer"]
        self.assertEqual(installer["InstallerType"], "exe")
        self.assertEqual(installer["Scope"], "machine")
        self.assertEqual(installer["ElevationRequirement"], "elevationRequired")
        self.assertEqual(sorted(installer["InstallModes"]), ["interactive", "silent", "silentWithProgress"])
        self.assertEqual(installer["InstallerSwitches"], {
            "Silent": "/S",
            "SilentWithProgress": "/PASSIVE",
            "InstallLocation": "/D=<INSTALLPATH>",
            "Log": '/LOG="<LOGPATH>"',
        })

    def test_return_codes_are_the_headers_failures_with_their_answers(self):
        codes = header_exit_codes()
        self.assertIn("EXIT_INSTALLED", codes)
        expected = {}
        for name, value in codes.items():
            if value != 0:
                self.assertIn(name, RESPONSES, f"{name} has no expected winget answer in this test")
                expected.setdefault(value, RESPONSES[name])
        entries = self.docs["installer"]["ExpectedReturnCodes"]
        listed = [entry["InstallerReturnCode"] for entry in entries]
        self.assertEqual(len(listed), len(set(listed)), "a code is listed twice")
        self.assertEqual({entry["InstallerReturnCode"]: entry["ReturnResponse"] for entry in entries}, expected)

    def test_apps_and_features_entry_is_the_uninstall_keys(self):
        name = product_constant("product_name")
        entries = self.docs["installer"]["AppsAndFeaturesEntries"]
        self.assertEqual(len(entries), 1)
        self.assertEqual(entries[0]["DisplayName"], f"{name} {product_constant('product_version_text')}")
        self.assertEqual(entries[0]["Publisher"], product_constant("product_publisher"))
        self.assertEqual(entries[0]["DisplayVersion"], product_constant("product_numeric_version_text"))
        # The Uninstall key's own name, which winget matches installed packages by.
        self.assertEqual(entries[0]["ProductCode"], "Vantrel 7")
        self.assertEqual(self.docs["defaultLocale"]["Publisher"], product_constant("product_publisher"))
        self.assertEqual(self.docs["defaultLocale"]["PackageName"], name)


class Generator(unittest.TestCase):
    """The build's script over headers made for the test."""

    HEADER = "enum InstallerExitCode : int {{\n{}\n}};\n"

    def run_script(self, codes_body, url=""):
        with tempfile.TemporaryDirectory() as folder:
            header = os.path.join(folder, "exit_codes.h")
            with open(header, "w", encoding="utf-8") as f:
                f.write(self.HEADER.format(codes_body))
            installer = os.path.join(folder, "Setup.exe")
            with open(installer, "wb") as f:
                f.write(b"MZ signed bytes")
            result = subprocess.run(
                [sys.executable, source("cmake", "winget_manifest.py"), "--installer", installer,
                 "--product", source("app", "product.h"), "--exit-codes", header, "--out", folder, "--url", url],
                capture_output=True, text=True)
            written = os.path.join(folder, FILES["installer"])
            document = load_yaml(written) if os.path.exists(written) else None
            return result, document

    def test_codes_that_share_a_value_are_listed_once(self):
        result, document = self.run_script(
            "    EXIT_INSTALLED = 0,\n    EXIT_COMMAND_LINE = 1639, // bad switch\n"
            "    EXIT_FOLDER_REFUSED = 1639,\n    EXIT_DISK_FULL = 112,\n",
            url="https://downloads.example/Setup.exe")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(document["ExpectedReturnCodes"], [
            {"InstallerReturnCode": 1639, "ReturnResponse": "invalidParameter"},
            {"InstallerReturnCode": 112, "ReturnResponse": "diskFull"},
        ])
        self.assertEqual(document["Installers"][0]["InstallerUrl"], "https://downloads.example/Setup.exe")
        self.assertEqual(document["Installers"][0]["InstallerSha256"].lower(),
                         hashlib.sha256(b"MZ signed bytes").hexdigest())
        self.assertEqual(schema_errors("installer", document), [])

    def test_refused_headers_stop_the_build(self):
        cases = [
            ("a code without a winget answer", "    EXIT_INSTALLED = 0,\n    EXIT_SOMETHING_NEW = 20,\n",
             "EXIT_SOMETHING_NEW"),
            ("one value, two answers", "    EXIT_PRODUCT_RUNNING = 6,\n    EXIT_VERSION_UNREADABLE = 6,\n",
             "two winget answers"),
            ("a value that is not a plain number", "    EXIT_COMMAND_LINE = 1 + 1,\n", "plain decimal"),
        ]
        for what, body, message in cases:
            with self.subTest(what):
                result, document = self.run_script(body)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertIsNone(document)

    def test_an_address_that_is_not_http_is_refused(self):
        result, document = self.run_script("    EXIT_INSTALLED = 0,\n", url="ftp://downloads.example/Setup.exe")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not an http(s) URL", result.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--manifests", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--schemas", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
