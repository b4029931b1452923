"""Archives that the same files always turn into the same bytes: entries sorted by name, one
time stamp (SOURCE_DATE_EPOCH), owner root, modes 0755 for folders and executables and 0644
for the rest whatever the umask was, no name or time in the gzip header."""

import datetime
import gzip
import io
import tarfile
import zipfile

# ZIP has no time before 1980.
ZIP_EARLIEST = (1980, 1, 1, 0, 0, 0)


# An entry: (name, data, kind), kind "dir" (data None), "file", "exe" (executable file) or
# "link" (a symbolic link, data its target).
MODES = {"dir": 0o755, "file": 0o644, "exe": 0o755, "link": 0o777}


def read_entries(path):
    """The entries of a .tar.gz, .zip or .whl, in its order."""
    entries = []
    if path.endswith(".tar.gz"):
        with tarfile.open(path, "r:gz") as archive:
            for member in archive.getmembers():
                if member.isdir():
                    entries.append((member.name, None, "dir"))
                elif member.issym():
                    entries.append((member.name, member.linkname.encode(), "link"))
                elif member.isfile():
                    entries.append((member.name, archive.extractfile(member).read(),
                                    "exe" if member.mode & 0o111 else "file"))
                else:
                    raise ValueError(f"{path}: {member.name} is no file, folder or link")
    else:
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                mode = info.external_attr >> 16
                if info.is_dir():
                    entries.append((info.filename.rstrip("/"), None, "dir"))
                else:
                    entries.append((info.filename, archive.read(info),
                                    "exe" if mode & 0o111 else "file"))
    return entries


def _with_folders(entries):
    """Every folder of an entry listed once, so that unpacking gives it a fixed mode."""
    names = {name for name, _, _ in entries}
    extra = []
    for name, _, _ in entries:
        parts = name.split("/")[:-1]
        for end in range(1, len(parts) + 1):
            folder = "/".join(parts[:end])
            if folder not in names:
                names.add(folder)
                extra.append((folder, None, "dir"))
    return entries + extra


def write_tar_gz(path, entries, epoch):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name, data, kind in sorted(_with_folders(entries), key=lambda e: e[0]):
            info = tarfile.TarInfo(name)
            info.mtime = int(epoch)
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.mode = MODES[kind]
            if kind == "dir":
                info.type = tarfile.DIRTYPE
                archive.addfile(info)
            elif kind == "link":
                info.type = tarfile.SYMTYPE
                info.linkname = data.decode()
                archive.addfile(info)
            else:
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
    with open(path, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=int(epoch),
                           compresslevel=9) as packed:
            packed.write(raw.getvalue())


def write_zip(path, entries, epoch, folders=True, last=()):
    """A ZIP of the entries, sorted, except that the names in `last` come last in that order
    (a wheel's RECORD)."""
    stamp = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).timetuple()[:6]
    stamp = max(stamp, ZIP_EARLIEST)
    listed = _with_folders(entries) if folders else [e for e in entries if e[2] != "dir"]
    if any(kind == "link" for _, _, kind in listed):
        raise ValueError(f"{path}: a ZIP holds no symbolic links")
    ordered = sorted((e for e in listed if e[0] not in last), key=lambda e: e[0])
    ordered += [e for name in last for e in listed if e[0] == name]
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, kind in ordered:
            info = zipfile.ZipInfo(name + "/" if kind == "dir" else name, date_time=stamp)
            info.create_system = 3  # the modes below are Unix modes
            if kind == "dir":
                info.external_attr = (0o40000 | MODES[kind]) << 16 | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = (0o100000 | MODES[kind]) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data, compresslevel=9)
