"""A user who does not know the query language picks a criterion from the Add Criteria pop-up: the field
holds its text with the value to change selected, typing replaces that value, and the search runs with it."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402


def field_state(field):
    text = field.queryText()
    selected = text.getSelection(0) if text.getNSelections() > 0 else (0, 0)
    return text.getText(0, -1), text.getText(selected[0], selected[1])


def main(program, source_dir):
    desktop = Desktop(program, source_dir)
    try:
        for name, size in (("needle-small.txt", 5), ("needle-large.txt", 200)):
            with open(desktop.path("home", name), "w") as out:
                out.write("x" * size)
        desktop.launch()
        window = next(w for w in desktop.app if w is not None and w.getRoleName() == "frame")
        desktop.bring_forward(window.name)
        field = desktop.query_field(window)
        desktop.type_text(field, "needle")

        # The pop-up's menu is not in the accessibility tree (Qt leaves pop-up windows out), so it is
        # opened with the mouse and walked with the keys: its first item shows invisible items, then come
        # the sizes.
        desktop.click(desktop.wait_for(lambda: desktop.find("push button", "Add Criteria", within=window),
                                       "the Add Criteria pop-up"))
        desktop.key("Down", "Down", "Return")
        desktop.wait_for(lambda: field_state(field) == ("needle : larger than 100mb", "100mb"),
                         "the criterion's text with its value selected")

        # Typing replaces the selected value; the search runs with it.
        import subprocess
        subprocess.run(["xdotool", "type", "--delay", "20", "50b"], env=desktop.env, check=True)
        desktop.wait_for(lambda: field_state(field)[0] == "needle : larger than 50b", "the new value")
        desktop.key("Return")
        results = desktop.results_list(window)
        # The typed "needle" searched already and showed both files: the criterion's search shows one.
        desktop.wait_for(lambda: "needle-large.txt" in desktop.cells(results)
                         and "needle-small.txt" not in desktop.cells(results), "the larger file alone")
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
