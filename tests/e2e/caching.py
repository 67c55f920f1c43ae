"""A user adds a folder's cache in Settings > Caching, looks inside it in the Cache Viewer, filters it,
and removes the cache again."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        folder = desktop.path("home", "Reports")
        os.makedirs(os.path.join(folder, "old"))
        for name in ("quarterly.txt", "old/quarterly.txt", "notes.md"):
            with open(os.path.join(folder, name), "w") as file:
                file.write("text\n")
        desktop.launch()

        desktop.menu("File", "Settings\u2026")
        settings = desktop.window("Settings")
        desktop.select(desktop.wait_for(lambda: desktop.find("list item", "Caching", within=settings), "Caching"))
        caching = desktop.wait_for(lambda: desktop.find("check box", "Disk Caching", within=settings), "Disk Caching")
        desktop.click(caching)
        desktop.press_button("Add a disk, folder or cache file", settings)

        # Our own folder panel: the folder's path typed, then "Add".
        panel = desktop.wait_for(lambda: desktop.find("push button", "Add"), "the folder panel")
        dialog = panel
        while dialog.getRoleName() not in ("dialog", "frame"):
            dialog = dialog.parent
        name = desktop.wait_for(lambda: next((t for t in desktop.find_all("text", dialog)
                                              if t.getState().contains(__import__("pyatspi").STATE_EDITABLE)), None),
                                "the panel's name field")
        desktop.set_text(name, folder)
        desktop.press(panel)
        desktop.press_button("Home Folder")
        cache_row = desktop.wait_for(lambda: desktop.find("list item", "Reports", within=settings), "the cache's row")

        desktop.menu("Window", "Cache Viewer")
        viewer = desktop.window("Cache Viewer")
        status = lambda: desktop.find("label", None, within=viewer) and next(  # noqa: E731
            (l.name for l in desktop.find_all("label", viewer) if l.name.startswith("Shown:")), "")
        desktop.wait_for(lambda: status() == "Shown: 3 of 3 \u2022 Paths: 0", "the cache's three names")
        entries = desktop.find("tree", within=viewer) or desktop.find("tree table", within=viewer)
        names = sorted(cell.name for cell in desktop.find_all("table cell", entries)) if entries else []
        assert names == ["notes.md", "old", "quarterly.txt"], names

        filter_field = desktop.find("text", within=viewer)
        desktop.set_text(filter_field, "quar")
        desktop.focus(filter_field)
        desktop.key("Return")
        desktop.wait_for(lambda: status() == "Shown: 1 of 3 \u2022 Paths: 0", "the filtered list")

        # Back in Settings: the cache removed after the question.
        desktop.bring_forward("Settings")
        desktop.select(cache_row)
        desktop.press_button("Remove the selected cache", settings)
        desktop.press_button("Remove")
        desktop.wait_for(lambda: not desktop.find("list item", "Reports", within=settings), "the cache's row to go")
        desktop.wait_for(lambda: status() == "Shown: 0 of 0 \u2022 Paths: 0", "the viewer without the cache")
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
