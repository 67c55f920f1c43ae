"""A user opens a folder row in a file browser window of its own and presses Delete on a file there: the
file goes to the desktop's trash and its row leaves the window."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        folder = desktop.path("home", "box", "sub")
        os.makedirs(folder)
        for name in ("a.txt", "b.txt"):
            with open(os.path.join(folder, name), "w") as out:
                out.write(name + "\n")
        desktop.launch()
        window = desktop.window("Find")
        desktop.type_text(desktop.query_field(window), desktop.path("home", "box") + "/")
        results = desktop.results_list(window)
        sub = desktop.wait_for(lambda: next((c for c in desktop.find_all("table cell", results) if c.name == "sub"),
                                            None), "the folder listed")
        desktop.click(sub)
        desktop.menu("Item", "Open in Window")

        browser = desktop.window("sub")
        rows = desktop.results_list(browser)

        def row(name):
            return next((cell for cell in desktop.find_all("table cell", rows) if cell.name == name), None)
        desktop.wait_for(lambda: row("a.txt") and row("b.txt"), "the folder's files in its window")
        desktop.click(row("a.txt"))
        desktop.key("Delete")
        desktop.wait_for(lambda: os.path.exists(desktop.path("data", "Trash", "files", "a.txt")), "the file trashed")
        desktop.wait_for(lambda: not row("a.txt") and row("b.txt"), "its row gone, the other kept")
        assert not os.path.exists(os.path.join(folder, "a.txt"))
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
