"""A user changes the results' text size and adds an ignored folder in Settings; the open search window
follows at once, and both are kept after a restart."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402


def search(desktop, text):
    window = next(w for w in desktop.app if w is not None and w.getRoleName() == "frame")
    desktop.bring_forward(window.name)
    field = desktop.query_field(window)
    desktop.set_text(field, "")
    desktop.type_text(field, text)
    desktop.key("Return")
    return desktop.results_list(window)


def row_height(desktop, results, name):
    import pyatspi
    cell = desktop.wait_for(lambda: next((c for c in desktop.find_all("table cell", results) if c.name == name), None),
                            name)
    return cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).height


def open_settings(desktop, pane):
    desktop.menu("File", "Settings\u2026")
    settings = desktop.window("Settings")
    desktop.select(desktop.wait_for(lambda: desktop.find("list item", pane, within=settings), pane))
    return settings


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        for folder in ("Projects", "Skip"):
            os.makedirs(desktop.path("home", folder))
            with open(desktop.path("home", folder, "needle-" + folder.lower() + ".txt"), "w") as out:
                out.write("text\n")
        desktop.launch()
        results = search(desktop, "needle")
        desktop.wait_for(lambda: {"needle-projects.txt", "needle-skip.txt"} <= set(desktop.cells(results)), "both")
        small = row_height(desktop, results, "needle-projects.txt")

        settings = open_settings(desktop, "General")
        size = desktop.wait_for(lambda: desktop.find_all("combo box", settings)[0], "the text size")
        desktop.choose(size, "18")
        desktop.wait_for(lambda: row_height(desktop, results, "needle-projects.txt") > small, "larger rows")

        desktop.select(desktop.wait_for(lambda: desktop.find("list item", "Ignore List", within=settings), "Ignore List"))
        desktop.press_button("Add Folder\u2026", settings)
        choose = desktop.wait_for(lambda: desktop.find("push button", "Choose"), "the folder panel")
        dialog = choose
        while dialog.getRoleName() not in ("dialog", "frame"):
            dialog = dialog.parent
        import pyatspi
        name = desktop.wait_for(lambda: next((t for t in desktop.find_all("text", dialog)
                                              if t.getState().contains(pyatspi.STATE_EDITABLE)), None), "its field")
        desktop.set_text(name, desktop.path("home", "Skip"))
        desktop.press_button("Choose")
        desktop.wait_for(lambda: desktop.path("home", "Skip") in desktop.cells(settings), "the ignored folder")

        # The open window leaves the folder out at its next search.
        results = search(desktop, "needle-")
        desktop.wait_for(lambda: "needle-skip.txt" not in desktop.cells(results)
                         and "needle-projects.txt" in desktop.cells(results), "the folder left out")
        large = row_height(desktop, results, "needle-projects.txt")
        desktop.quit()

        desktop.launch()
        results = search(desktop, "needle")
        desktop.wait_for(lambda: "needle-projects.txt" in desktop.cells(results), "the search after the restart")
        assert "needle-skip.txt" not in desktop.cells(results)
        assert row_height(desktop, results, "needle-projects.txt") == large
        settings = open_settings(desktop, "General")
        assert desktop.find_all("combo box", settings)[0].name == "18"
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
