"""A user lists a folder, views the contents of an archive in it and presses Return on a member: the
member's application opens a copy of it taken out into the program's private folder, never the member's
own path, which names no file."""
import io
import os
import stat
import sys
import tarfile

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402


def recording_text_application(desktop):
    """The user's application for plain text: it writes the files it is given to "opened.out"."""
    record = desktop.path("data", "record.sh")
    with open(record, "w") as out:
        out.write('#!/bin/sh\nprintf "%s\\n" "$@" > "$0.part" && mv "$0.part" "$(dirname "$0")/opened.out"\n')
    os.chmod(record, stat.S_IRWXU)
    apps = desktop.path("data", "applications")
    os.makedirs(apps)
    with open(os.path.join(apps, "tarnivo-e2e-recorder.desktop"), "w") as out:
        out.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + record + " %f\nMimeType=text/plain;\n")
    with open(os.path.join(apps, "mimeinfo.cache"), "w") as out:
        out.write("[MIME Cache]\ntext/plain=tarnivo-e2e-recorder.desktop;\n")
    with open(desktop.path("config", "mimeapps.list"), "w") as out:
        out.write("[Default Applications]\ntext/plain=tarnivo-e2e-recorder.desktop\n")
    return desktop.path("data", "opened.out")


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        folder = desktop.path("home", "box")
        os.makedirs(folder)
        with tarfile.open(os.path.join(folder, "box.tar"), "w") as archive:
            data = b"hello\n"
            member = tarfile.TarInfo("hello.txt")
            member.size = len(data)
            archive.addfile(member, io.BytesIO(data))
        opened = recording_text_application(desktop)
        desktop.launch()
        window = desktop.window("Find")
        desktop.type_text(desktop.query_field(window), folder + "/")
        results = desktop.results_list(window)

        def row(name):
            return next((cell for cell in desktop.find_all("table cell", results) if cell.name == name), None)
        desktop.wait_for(lambda: row("box.tar"), "the archive listed")
        desktop.click(row("box.tar"))
        desktop.menu("Item", "View Contents")
        desktop.wait_for(lambda: row("hello.txt") and not row("box.tar"), "the archive's member")
        desktop.click(row("hello.txt"))
        desktop.key("Return")

        desktop.wait_for(lambda: os.path.exists(opened), "the member opened")
        with open(opened) as given:
            copy = given.read().strip()
        assert os.path.basename(copy) == "hello.txt", copy
        assert os.path.dirname(os.path.dirname(copy)) == desktop.path("run", "tarnivo", "TarnivoArchiveOpen"), copy
        assert stat.S_IMODE(os.stat(os.path.dirname(copy)).st_mode) == 0o700, copy
        with open(copy, "rb") as taken_out:
            assert taken_out.read() == data
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
