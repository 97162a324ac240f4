// The kernels' own checks, one program for both families, sharing one random stream
// (check_random.hpp) and the test build's choice of vector set (base/kernel_paths.hpp):
//
//     kernels_check shapes PATH [EXAMPLES]   the fast_shapes kernels (shape_kernels_check.cpp)
//     kernels_check draw [CASES]             the draw pipeline (draw_pipeline_check.cpp)
#include <cstdio>
#include <cstring>

int check_shape_kernels(int argc, char** argv);
int check_draw_pipeline(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "shapes") == 0) return check_shape_kernels(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "draw") == 0) return check_draw_pipeline(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: %s shapes PATH [EXAMPLES] | draw [CASES]\n", argv[0]);
    return 2;
}
