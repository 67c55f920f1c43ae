"""A user searches, selects a result and opens the inspector: it shows the file's name, size and, on
request, its digests; Space then opens the preview panel on the same file."""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402

TEXT = "hello from the inspector\n"


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        os.makedirs(desktop.path("home", "Docs"))
        with open(desktop.path("home", "Docs", "needle-inspect.txt"), "w") as out:
            out.write(TEXT)
        desktop.launch()
        window = next(w for w in desktop.app if w is not None and w.getRoleName() == "frame")
        field = desktop.query_field(window)
        desktop.type_text(field, "needle-inspect")
        desktop.key("Return")
        cell = desktop.wait_for(lambda: desktop.find("table cell", "needle-inspect.txt", within=window), "the result")
        desktop.select(cell)

        desktop.menu("View", "Show Inspector")
        inspector = desktop.wait_for(lambda: desktop.find("filler", "Inspector", within=window)
                                     or desktop.find("panel", "Inspector", within=window), "the inspector")
        desktop.wait_for(lambda: desktop.find("label", "needle-inspect.txt", within=inspector), "the name")
        desktop.wait_for(lambda: next((label for label in desktop.find_all("label", inspector)
                                       if label.name.endswith(" - %d bytes" % len(TEXT))), None), "the size")
        desktop.press_button("Show Hashes", inspector)
        digest = hashlib.sha256(TEXT.encode()).hexdigest()
        value = desktop.wait_for(lambda: desktop.find("text", "SHA-256", within=inspector), "the SHA-256 digest")
        assert value.queryText().getText(0, -1) == digest, value.queryText().getText(0, -1)

        desktop.select(cell)
        desktop.key("space")
        panel = desktop.window("needle-inspect.txt")
        desktop.wait_for(lambda: any(TEXT.strip() in t.queryText().getText(0, -1)
                                     for t in desktop.find_all("text", panel)), "the file in the panel")
        desktop.quit()
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
