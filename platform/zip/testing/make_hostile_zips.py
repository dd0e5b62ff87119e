#!/usr/bin/python3
"""Makes the hostile zip archives the extraction tests run against, into the folder given.

  traversal.zip  ok.txt, ../evil-up.txt, sub/../../evil-inner.txt, sub/good.txt,
                 sub/./../inside.txt (stays inside)
  absolute.zip   /tmp/<folder name>-abs.txt, ok.txt
  backslash.zip  ..\\evil-back.txt, C:/evil-drive.txt, c:evil-drive2.txt, ok.txt
  symlink.zip    made with `zip -y`: the link "link" pointing at <outside> (a folder beside the
                 target), then link/evil-link.txt written through it, then ok.txt
  bomb.zip       bomb.bin: 600 MiB of zeros, deflated (over the 512 MiB cap)
  lying.zip      big.bin: 8 MiB of zeros whose headers claim 1000 bytes, then after.txt
  many.zip       10,001 empty files
  damaged.zip    a valid two-entry archive cut off in the middle
  crc.zip        one entry whose stored bytes were altered (CRC mismatch)
  folders.zip    x/a.xsl, x/b.xsl (stored under a folder)
  folderfirst.zip  the folder entry x/ first, x/a.xsl, then b.xsl last (no folder part)
"""
import os
import struct
import subprocess
import sys
import zipfile


def main(folder, outside):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)

    with zipfile.ZipFile(p("traversal.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("ok.txt", "ok\n")
        z.writestr(zipfile.ZipInfo("../evil-up.txt"), "evil\n")
        z.writestr(zipfile.ZipInfo("sub/../../evil-inner.txt"), "evil\n")
        z.writestr("sub/good.txt", "good\n")
        z.writestr(zipfile.ZipInfo("sub/./../inside.txt"), "inside\n")

    with zipfile.ZipFile(p("absolute.zip"), "w") as z:
        info = zipfile.ZipInfo("x")
        info.filename = "/tmp/" + os.path.basename(folder) + "-abs.txt"
        z.writestr(info, "evil\n")
        z.writestr("ok.txt", "ok\n")

    with zipfile.ZipFile(p("backslash.zip"), "w") as z:
        for name in ("..\\evil-back.txt", "C:/evil-drive.txt", "c:evil-drive2.txt"):
            info = zipfile.ZipInfo("x")
            info.filename = name
            z.writestr(info, "evil\n")
        z.writestr("ok.txt", "ok\n")

    # The link is made by zip itself from a real symbolic link.
    staging = p("symlink-staging")
    os.makedirs(staging, exist_ok=True)
    link = os.path.join(staging, "link")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(outside, link)
    if os.path.exists(p("symlink.zip")):
        os.remove(p("symlink.zip"))
    subprocess.run(["zip", "-q", "-y", p("symlink.zip"), "link"], cwd=staging, check=True)
    with zipfile.ZipFile(p("symlink.zip"), "a") as z:
        z.writestr("link/evil-link.txt", "evil\n")
        z.writestr("ok.txt", "ok\n")
    os.remove(link)
    os.rmdir(staging)

    with zipfile.ZipFile(p("bomb.zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        zeros = bytes(1 << 20)
        with z.open("bomb.bin", "w", force_zip64=True) as f:
            for _ in range(600):
                f.write(zeros)

    # Claimed size 1000 in the local and central headers; the data inflates to 8 MiB.
    with zipfile.ZipFile(p("lying.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("big.bin", bytes(8 << 20))
        z.writestr("after.txt", "after\n")
    data = bytearray(open(p("lying.zip"), "rb").read())
    local = data.find(b"PK\x03\x04")
    struct.pack_into("<I", data, local + 22, 1000)
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<I", data, central + 24, 1000)
    open(p("lying.zip"), "wb").write(bytes(data))

    with zipfile.ZipFile(p("many.zip"), "w") as z:
        for i in range(10001):
            z.writestr("f%05d.txt" % i, "")

    with zipfile.ZipFile(p("whole.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("one.txt", "one\n" * 1000)
        z.writestr("two.txt", "two\n" * 1000)
    whole = open(p("whole.zip"), "rb").read()
    open(p("damaged.zip"), "wb").write(whole[: len(whole) // 2])
    os.remove(p("whole.zip"))

    with zipfile.ZipFile(p("crc.zip"), "w", zipfile.ZIP_STORED) as z:
        z.writestr("data.txt", "abcdefghijklmnopqrstuvwxyz\n")
    data = bytearray(open(p("crc.zip"), "rb").read())
    at = data.find(b"abcdefghij")
    data[at] = ord("X")
    open(p("crc.zip"), "wb").write(bytes(data))

    with zipfile.ZipFile(p("folders.zip"), "w") as z:
        z.writestr("x/a.xsl", "a\n")
        z.writestr("x/b.xsl", "b\n")

    with zipfile.ZipFile(p("folderfirst.zip"), "w") as z:
        z.writestr(zipfile.ZipInfo("x/"), "")
        z.writestr("x/a.xsl", "a\n")
        z.writestr("b.xsl", "b\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
