"""A user makes a group of two folders in the Groups window, searches it, quits, and after a restart the
group is there and finds the same files."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402

EXPECTED = {"needle-route.gpx", "needle-map.png", "needle-far.txt"}


def add_folder(desktop, groups, folder):
    # The Add menu opens under the pointer; its first item is "Add Disk or Folder...".
    desktop.bring_forward("Groups")
    desktop.click(desktop.wait_for(lambda: desktop.find("push button", "Add", within=groups), "the Add menu"))
    desktop.key("Down", "Return")
    choose = desktop.wait_for(lambda: desktop.find("push button", "Choose"), "the folder panel")
    dialog = choose
    while dialog.getRoleName() not in ("dialog", "frame"):
        dialog = dialog.parent
    import pyatspi
    name = desktop.wait_for(lambda: next((t for t in desktop.find_all("text", dialog)
                                          if t.getState().contains(pyatspi.STATE_EDITABLE)), None), "the name field")
    desktop.set_text(name, folder)
    desktop.press_button("Choose")
    desktop.wait_for(lambda: folder in desktop.cells(desktop.find("list", within=groups, showing=True) and groups),
                     "the folder in the group")


def search_group(desktop):
    window = desktop.window("Find")
    combo = desktop.wait_for(lambda: desktop.find("combo box", within=window), "the location pop-up")
    if combo.name != "Untitled":
        desktop.choose(combo, "Untitled")
    field = desktop.query_field(window)
    desktop.type_text(field, "needle")
    desktop.key("Return")
    results = desktop.results_list(window)
    desktop.wait_for(lambda: EXPECTED <= set(desktop.cells(results)), "the group's matches")
    found = set(desktop.cells(results))
    assert "needle-home.txt" not in found, found


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        for folder in ("Hiking/maps", "Elsewhere"):
            os.makedirs(desktop.path(folder))
        for file in ("Hiking/needle-route.gpx", "Hiking/maps/needle-map.png", "Elsewhere/needle-far.txt",
                     "home/needle-home.txt"):
            with open(desktop.path(file), "w") as out:
                out.write("text\n")
        desktop.launch()
        window = desktop.window("Find")
        desktop.choose(desktop.find("combo box", within=window), "Edit Groups...")
        groups = desktop.window("Groups")
        desktop.press_button("New Group", groups)
        desktop.wait_for(lambda: "Untitled" in desktop.cells(groups), "the new group")
        for folder in ("Hiking", "Elsewhere"):
            add_folder(desktop, groups, desktop.path(folder))
        search_group(desktop)
        desktop.quit()

        desktop.launch()
        search_group(desktop)
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
