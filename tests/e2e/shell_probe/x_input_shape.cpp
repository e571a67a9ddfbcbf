// Prints the input shape of an X window as a JSON list of [x, y, width, height] rectangles,
// read from outside the program under test.
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x_input_shape WINDOW-ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window window = std::strtoul(argv[1], nullptr, 0);
    int count = 0;
    int ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
    std::printf("[");
    for (int i = 0; i < count; ++i)
        std::printf("%s[%d,%d,%u,%u]", i ? "," : "", rectangles[i].x, rectangles[i].y, rectangles[i].width,
                    rectangles[i].height);
    std::printf("]\n");
    if (rectangles) XFree(rectangles);
    XCloseDisplay(display);
    return 0;
}
