"""The installation benchmark's scale case (started by install_bench.sh --scale inside its Wine
prefix): a product of thousands of data files in nested folders, installed silently by our
installer (fresh, again over itself, as an update over its older version, and uninstalled)
and by an NSIS installer of the same files, ROUNDS times; medians, times per thousand files,
ratios and the peak working set.
  scale_bench.py ROUNDS FILES...   FILES: data file counts, 1000 and 4000 by default
VANTREL_SCALE_INSTALLER names another build's installer to time instead of this build's (the
same payloads are put into it), for figures from before a change."""
import os
import shutil
import statistics
import sys
import time
from pathlib import Path

import install_bench as ib

SCALE_FILES = ib.ROOT / "build/bench/bench/scale_files"
FOLDER = "C:\\Program Files (x86)\\Marrowin\\Vantrel Scale"
INSTALLER = Path(os.environ.get("VANTREL_SCALE_INSTALLER", ib.WIN / "InstallVantrel7.05a.exe"))
# The version the older product's program claims: below ours (7.5.1.1), so ours updates it.
OLDER_VERSION = (7, 4, 0, 0)


def drive_path(windows_path):
    return Path(os.environ["WINEPREFIX"]) / "drive_c" / windows_path[3:].replace("\\", "/")


def with_version(program, version):
    """The program's fixed version record (file and product version) set to `version`."""
    data = bytearray(program.read_bytes())
    at = data.find(b"\xbd\x04\xef\xfe")  # VS_FIXEDFILEINFO's signature
    if at < 0:
        sys.exit(f"no version record in {program}")
    major, minor, build, revision = version
    high, low = (major << 16 | minor).to_bytes(4, "little"), (build << 16 | revision).to_bytes(4, "little")
    data[at + 8:at + 24] = high + low + high + low
    program.write_bytes(bytes(data))


def product(files, older):
    """The product's installer (ours) and manifest, built from generated files."""
    name = f"scale-{files}-{'older' if older else 'current'}"
    folder = ib.WORK / name
    payload = ib.WORK / (name + ".bz2")
    manifest = folder / "payload.manifest"
    # The generated product is the same each time: packed again only when the tools changed.
    if not fresher(payload, [SCALE_FILES, ib.PAYLOAD_TOOL, ib.WIN / "sample/vantrel_program.exe",
                             ib.WIN / "sample/vantrel_uninstaller.exe"]):
        make_product(files, older, folder, manifest, payload)
    installer = ib.WORK / (name + ".exe")
    ib.bench(["put", ib.wine_path(INSTALLER), ib.wine_path(payload), ib.wine_path(installer)], "put")
    return installer, manifest, payload.stat().st_size


def fresher(path, than):
    return path.is_file() and all(path.stat().st_mtime > other.stat().st_mtime for other in than)


def make_product(files, older, folder, manifest, payload):
    shutil.rmtree(folder, ignore_errors=True)
    code, out, err = ib.run([SCALE_FILES, folder, files] + (["older"] if older else []), "scale_files")
    if code or Path(out.strip()) != manifest:
        sys.exit(err)
    ib.with_real_program(folder / "files/Vantrel.exe", ib.WIN / "sample/vantrel_program.exe")
    ib.with_real_program(folder / "files/DirectX/DSETUP.dll", next((ib.WIN / "sample").glob("**/DSETUP.dll")))
    # The uninstaller is run here too.
    ib.with_real_program(folder / "files/Uninstall.exe", ib.WIN / "sample/vantrel_uninstaller.exe")
    if older:
        with_version(folder / "files/Vantrel.exe", OLDER_VERSION)
    if ib.run([ib.PAYLOAD_TOOL, "pack", manifest, payload], "pack")[0]:
        sys.exit("packing failed")


def nsis_installer(files, manifest):
    exe = ib.WORK / f"scale-{files}-nsis.exe"
    if fresher(exe, [manifest]):
        return exe
    script = ib.WORK / (exe.stem + ".nsi")
    script.write_text(ib.nsis_script(manifest, exe, True), encoding="latin-1")
    if ib.run(["makensis", "-V1", script], "makensis")[0]:
        sys.exit("makensis failed")
    return exe


def job(program, *args):
    """A program's whole run with the copies of itself it starts: (exit code, ms, peak MB).
    `program` is a host path, or a str that is already a Windows path."""
    windows = program if isinstance(program, str) else ib.wine_path(program)
    code, out, err = ib.run(["wine", ib.BENCH_EXE, "job", windows] + list(args), "job")
    figures = {k: float(v) for k, v in (line.split() for line in out.splitlines() if line.strip())}
    if "job" not in figures:
        sys.exit(f"install_bench job {program} failed ({code}): {out}{err}")
    return code, figures["job"], figures["peak_mb"]


def reset():
    ib.bench(["reset"], "reset")
    shutil.rmtree(drive_path(FOLDER), ignore_errors=True)


def remove_nsis():
    ib.remove_nsis_install()
    shutil.rmtree(Path(os.environ["WINEPREFIX"]) / "drive_c/Program Files (x86)/Marrowin NSIS", ignore_errors=True)


def installed():
    return (drive_path(FOLDER) / "Vantrel.exe").is_file() and (drive_path(FOLDER) / "Uninstall.ulog").is_file()


def silent(installer, step, samples, peaks):
    code, ms, peak = job(installer, "/S", "/D=" + FOLDER)
    if code != 0 or not installed():
        sys.exit(f"{step}: the silent installation failed ({code})")
    samples.setdefault(step, []).append(ms)
    peaks.setdefault(step, []).append(peak)


def measure(files, rounds):
    ours, manifest, size = product(files, False)
    older, _, _ = product(files, True)
    nsis = nsis_installer(files, manifest)
    entries = sum(1 for line in manifest.read_text(encoding="latin-1").splitlines()
                  if line.strip() and not line.startswith("#"))
    samples, peaks = {}, {}
    for r in range(rounds):
        reset()
        silent(ours, "fresh", samples, peaks)
        silent(ours, "reinstallation", samples, peaks)
        # Started from the installation folder by its own name, as the Uninstall key starts it:
        # the uninstaller acts only on the folder it runs from.
        code, ms, peak = job(FOLDER + "\\Uninstall.exe", "/S")
        # The copy's last steps, should it have gone unseen: the time until the folder is gone.
        waited = time.monotonic()
        while drive_path(FOLDER).exists() and time.monotonic() - waited < 30:
            time.sleep(0.05)
        ms += (time.monotonic() - waited) * 1000
        if code != 0 or (drive_path(FOLDER) / "Vantrel.exe").exists():
            sys.exit(f"the uninstallation failed ({code})")
        samples.setdefault("uninstallation", []).append(ms)
        peaks.setdefault("uninstallation", []).append(peak)
        reset()
        silent(older, "older version", samples, peaks)
        silent(ours, "update", samples, peaks)
        reset()
        remove_nsis()
        code, ms, peak = job(nsis)
        remove_nsis()
        if code != 0:
            sys.exit(f"the NSIS installation failed ({code})")
        samples.setdefault("NSIS", []).append(ms)
        peaks.setdefault("NSIS", []).append(peak)
        print(f"{files} files, round {r + 1}: " + ", ".join(f"{k} {v[-1] / 1000:.1f} s" for k, v in samples.items()),
              flush=True)
    return entries, size, samples, peaks


def ratio(samples, step, base):
    """The median of the ratios taken within each round, where both met the same machine."""
    return statistics.median(a / b for a, b in zip(samples[step], samples[base]))


def main():
    rounds = int(sys.argv[1])
    counts = [int(a) for a in sys.argv[2:]] or [1000, 4000]
    print(f"load average before: {' '.join(f'{x:.1f}' for x in os.getloadavg())}, {os.cpu_count()} cores", flush=True)
    results = {files: measure(files, rounds) for files in counts}
    print(f"load average after: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    print(f"\nscale case, medians of {rounds} rounds, silent under Wine")
    print(f"{'data files':>10} {'entries':>7} {'payload MB':>10} {'step':>16} {'s':>7} {'s/1000 files':>12}"
          f" {'peak MB':>8}")
    for files, (entries, size, samples, peaks) in results.items():
        for step in ("fresh", "reinstallation", "update", "uninstallation", "older version", "NSIS"):
            seconds = statistics.median(samples[step]) / 1000
            print(f"{files:10} {entries:7} {size / 1e6:10.1f} {step:>16} {seconds:7.2f} {seconds * 1000 / files:12.2f}"
                  f" {statistics.median(peaks[step]):8.1f}")
    print("\nratios, the median of each round's own")
    print(f"{'data files':>10} {'fresh/NSIS':>10} {'reinst./fresh':>13} {'update/fresh':>12} {'uninst./fresh':>13}")
    for files, (_, _, samples, _) in results.items():
        print(f"{files:10} {ratio(samples, 'fresh', 'NSIS'):10.2f} {ratio(samples, 'reinstallation', 'fresh'):13.2f}"
              f" {ratio(samples, 'update', 'fresh'):12.2f} {ratio(samples, 'uninstallation', 'fresh'):13.2f}")
    if len(results) > 1:
        low, high = min(results), max(results)
        print(f"\npeak MB, {high} files minus {low} files: " + ", ".join(
            f"{step} {statistics.median(results[high][3][step]) - statistics.median(results[low][3][step]):+.1f}"
            for step in ("fresh", "reinstallation", "update", "uninstallation")))


if __name__ == "__main__":
    main()
