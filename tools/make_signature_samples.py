#!/usr/bin/env python3
"""Makes real files of every type the signature table covers, with the tools that write them
(ImageMagick, ffmpeg, 7z, gsf, msibuild, qpdf, sqlite3, gzip, Python's zipfile), and has
Debian's `file` judge that each is what its extension says. Writes OUTDIR/<variant>.<ext> and
OUTDIR/manifest.txt (one name per line). Exits non-zero when a tool fails or `file` disagrees.

usage: make_signature_samples.py OUTDIR
"""
import gzip
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import zipfile

OUT = sys.argv[1]
made = []  # (name, pattern `file` must print)


def run(*args, cwd=None):
    subprocess.run(args, check=True, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def path(name):
    return os.path.join(OUT, name)


def convert_tool():
    # Prefer the real ImageMagick over any stand-in earlier on PATH.
    for candidate in ("/usr/bin/convert", "/usr/bin/convert-im6.q16"):
        if os.access(candidate, os.X_OK):
            return candidate
    return shutil.which("convert")


def image(name, pattern, *options):
    run(CONVERT, "-size", "24x16", "gradient:red-blue", *options, path(name))
    made.append((name, pattern))


def media(name, pattern, *options):
    run("ffmpeg", "-y", "-loglevel", "error", *options, path(name))
    made.append((name, pattern))


def write(name, pattern, data):
    with open(path(name), "wb") as f:
        f.write(data)
    made.append((name, pattern))


def zip_entries(name, pattern, entries, first_stored=None):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        if first_stored:
            z.writestr(zipfile.ZipInfo(first_stored[0]), first_stored[1], compress_type=zipfile.ZIP_STORED)
        for entry, content in entries:
            z.writestr(entry, content)
    made.append((name, pattern))


# A folder this script made before is made anew; any other folder with files in it is refused.
if os.path.isdir(OUT) and os.listdir(OUT):
    if not os.path.exists(path("manifest.txt")):
        sys.exit(f"{OUT} holds files this script did not make")
    shutil.rmtree(OUT)
os.makedirs(OUT, exist_ok=True)
CONVERT = convert_tool()
VIDEO = ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1"]
AUDIO = ["-f", "lavfi", "-i", "sine=frequency=440:duration=0.5"]

image("plain.png", r"PNG image data")
image("interlaced.png", r"PNG image data, .*interlaced", "-interlace", "PNG")
run(CONVERT, "-size", "24x16", "gradient:red-blue", "PNG48:" + path("sixteen-bit.png"))
made.append(("sixteen-bit.png", r"PNG image data, .*16-bit"))
image("jfif.jpg", r"JPEG image data, JFIF")
image("upper.JPEG", r"JPEG image data")
# An Exif JPEG: ImageMagick's JFIF file with its APP0 segment replaced by an APP1 Exif segment
# holding an empty little-endian TIFF directory.
with open(path("jfif.jpg"), "rb") as f:
    jfif = f.read()
app0_end = 4 + int.from_bytes(jfif[4:6], "big")
exif = b"Exif\0\0" + b"II*\0\x08\0\0\0" + b"\0\0" + b"\0\0\0\0"
write("exif.jpg", r"JPEG image data, Exif standard",
      b"\xff\xd8\xff\xe1" + (len(exif) + 2).to_bytes(2, "big") + exif + jfif[app0_end:])
image("89a.gif", r"GIF image data, version 89a")
image("v5.bmp", r"PC bitmap", "-type", "TrueColor")
image("v3.bmp", r"PC bitmap, Windows 3.x", "-type", "TrueColor", "-define", "bmp:format=bmp3")
image("os2.bmp", r"PC bitmap, OS/2 1.x", "-type", "TrueColor", "-define", "bmp:format=bmp2")
image("little.tif", r"TIFF image data, little-endian", "-endian", "LSB")
image("big.tiff", r"TIFF image data, big-endian", "-define", "tiff:endian=msb")
run(CONVERT, "-size", "24x16", "gradient:red-blue", "TIFF64:" + path("bigtiff.tif"))
made.append(("bigtiff.tif", r"Big TIFF image data"))
image("lossy.webp", r"Web/P image, VP8 encoding")
image("lossless.webp", r"Web/P image", "-define", "webp:lossless=true")
run(CONVERT, "-size", "24x16", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%",
    "-define", "webp:lossless=false", "-define", "webp:alpha-compression=1", path("extended.webp"))
made.append(("extended.webp", r"Web/P image"))
image("layers.psd", r"Adobe Photoshop Image")
run(CONVERT, "-size", "24x16", "gradient:red-blue", "PSB:" + path("large.psb"))
made.append(("large.psb", r"Adobe Photoshop Image"))
image("image.heic", r"ISO Media, HEIF Image|HEIF")

media("video.mp4", r"ISO Media", *VIDEO, "-c:v", "mpeg4")
media("audio.m4a", r"ISO Media, Apple iTunes|ISO Media", *AUDIO, "-c:a", "aac")
media("movie.mov", r"ISO Media, Apple QuickTime movie", *VIDEO, "-c:v", "mpeg4")
media("id3v23.mp3", r"Audio file with ID3 version 2\.3", *AUDIO, "-id3v2_version", "3", "-metadata", "title=t")
media("id3v24.mp3", r"Audio file with ID3 version 2\.4", *AUDIO, "-id3v2_version", "4", "-metadata", "title=t")
media("bare.mp3", r"MPEG ADTS, layer III", *AUDIO, "-id3v2_version", "0", "-write_xing", "0")
media("pcm.wav", r"RIFF \(little-endian\) data, WAVE audio", *AUDIO)
media("rf64.wav", r"RF64|WAVE", *AUDIO, "-rf64", "always")
media("clip.avi", r"RIFF \(little-endian\) data, AVI", *VIDEO, "-c:v", "mpeg4")
media("lossless.flac", r"FLAC audio bitstream", *AUDIO)
media("vorbis.ogg", r"Ogg data", *AUDIO, "-c:a", "libvorbis")

run("qpdf", "--empty", path("v13.pdf"))
made.append(("v13.pdf", r"PDF document, version 1\."))
run("qpdf", "--empty", "--force-version=2.0", path("v20.pdf"))
made.append(("v20.pdf", r"PDF document, version 2\.0"))

zip_entries("deflated.zip", r"Zip archive", [("a.txt", "hello " * 50)])
with zipfile.ZipFile(path("empty.zip"), "w"):
    pass
made.append(("empty.zip", r"Zip archive data \(empty\)"))
zip_entries("app.jar", r"Java archive|Zip archive", [("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"), ("A.class", b"\xca\xfe\xba\xbe")])
zip_entries("app.apk", r"Android package|Java archive|Zip archive", [("AndroidManifest.xml", b"\x03\x00\x08\x00"), ("classes.dex", b"dex\n035\x00")])
CT = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
for ext, folder, pattern in (("docx", "word", r"Microsoft Word 2007\+"), ("xlsx", "xl", r"Microsoft Excel 2007\+"),
                             ("pptx", "ppt", r"Microsoft PowerPoint 2007\+")):
    zip_entries("office." + ext, pattern, [("[Content_Types].xml", CT), ("_rels/.rels", "<Relationships/>"),
                                           (folder + "/document.xml", "<x/>")])
for ext, media_type, pattern in (("odt", "text", r"OpenDocument Text"), ("ods", "spreadsheet", r"OpenDocument Spreadsheet"),
                                 ("odp", "presentation", r"OpenDocument Presentation"), ("odg", "graphics", r"OpenDocument Drawing")):
    zip_entries("office." + ext, pattern, [("content.xml", "<office:document-content/>"), ("META-INF/manifest.xml", "<m/>")],
                first_stored=("mimetype", "application/vnd.oasis.opendocument." + media_type))
for ext, media_type, pattern in (("ott", "text-template", r"OpenDocument Text Template"),
                                 ("ots", "spreadsheet-template", r"OpenDocument Spreadsheet Template"),
                                 ("otp", "presentation-template", r"OpenDocument Presentation Template")):
    zip_entries("template." + ext, pattern, [("content.xml", "<office:document-content/>"), ("META-INF/manifest.xml", "<m/>")],
                first_stored=("mimetype", "application/vnd.oasis.opendocument." + media_type))
zip_entries("book.epub", r"EPUB document", [("META-INF/container.xml", "<container/>")], first_stored=("mimetype", "application/epub+zip"))
# A book whose first entry is not the mimetype, as books in the wild are.
zip_entries("unordered.epub", r"Zip archive|EPUB", [("META-INF/container.xml", "<container/>"), ("mimetype", "application/epub+zip")])

streams = path("ole-streams")
os.makedirs(streams, exist_ok=True)
for name, stream, pattern in (("word.doc", "WordDocument", r"CDFV2 Microsoft Word"),
                              ("sheet.xls", "Workbook", r"CDFV2 Microsoft Excel"),
                              ("slides.ppt", "PowerPoint Document", r"CDFV2|Composite Document File V2"),
                              ("mail.msg", "__properties_version1.0", r"CDFV2")):
    with open(os.path.join(streams, stream), "wb") as f:
        f.write(bytes(range(256)) * 20)
    run("gsf", "createole", path(name), stream, cwd=streams)
    os.remove(os.path.join(streams, stream))
    made.append((name, pattern))
shutil.rmtree(streams)
run("msibuild", path("setup.msi"), "-s", "Signature sample", "Tervane", "1033", "{12345678-1234-1234-1234-123456789012}")
made.append(("setup.msi", r"Composite Document File V2 Document|MSI Installer"))

write("letter.rtf", r"Rich Text Format", b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\f0 Hello.\\par}\n")
for name, journal in (("rollback.sqlite", "DELETE"), ("wal.sqlite3", "WAL")):
    db = sqlite3.connect(path(name))
    db.execute("PRAGMA journal_mode=" + journal)
    db.execute("CREATE TABLE t(x)")
    db.execute("INSERT INTO t VALUES ('row')")
    db.commit()
    db.close()
    made.append((name, r"SQLite 3\.x database"))
run("sqlite3", path("cli.db3"), "CREATE TABLE t(x); INSERT INTO t VALUES (1);")
made.append(("cli.db3", r"SQLite 3\.x database"))
with open(path("payload.txt"), "w") as f:
    f.write("payload\n" * 100)
run("7z", "a", "-bd", path("archive.7z"), path("payload.txt"))
made.append(("archive.7z", r"7-zip archive data"))
run("gzip", "-k", "-f", path("payload.txt"))
made.append(("payload.txt.gz", r"gzip compressed data"))
with gzip.open(path("python.gz"), "wb") as f:
    f.write(b"payload\n" * 100)
made.append(("python.gz", r"gzip compressed data"))
run("tar", "czf", path("tree.tgz"), "-C", OUT, "payload.txt")
made.append(("tree.tgz", r"gzip compressed data"))
os.remove(path("payload.txt"))

write("declared.xml", r"XML 1\.0 document", b'<?xml version="1.0" encoding="UTF-8"?>\n<root/>\n')
write("drawing.svg", r"SVG Scalable Vector Graphics image",
      b'<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>\n')
write("bom.txt", r"UTF-8 \(with BOM\) text", b"\xef\xbb\xbfHello, world\n")
write("bom.csv", r"UTF-8 \(with BOM\)|CSV", b"\xef\xbb\xbfa,b\n1,2\n")

failed = []
for name, pattern in made:
    verdict = subprocess.run(["file", "-b", path(name)], check=True, capture_output=True, text=True).stdout.strip()
    if not re.search(pattern, verdict):
        failed.append(f"{name}: file says {verdict!r}, expected /{pattern}/")
with open(path("manifest.txt"), "w") as f:
    f.write("".join(name + "\n" for name, _ in made))
if failed:
    sys.exit("\n".join(failed))
print(f"{len(made)} samples in {OUT}")
