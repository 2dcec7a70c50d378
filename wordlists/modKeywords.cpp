/*
 * Supplies the keyword list of a run from a built-in table of default words, a writer that puts
 * the table out as the list's file, and a loader that brings the file into a WordLists object. The
 * two functions meet in wordlists::LoadListFile, which is handed the writer as a callback, so the
 * table reaches the lookups only by way of the file. Words added to or taken out of the file
 * therefore count from the next load on, while an edit of the table shows only where the file is
 * written anew. Neither function keeps state between calls.
 */
#include "wordlists/modKeywords.h"

#include <iterator>

#include "platform/ProgramFolder.h"
#include "wordlists/ListFile.h"

namespace modKeywords {
namespace {

// The default keyword file, line by line. Its order is the file's own (thirteen directives
// first, then ascending by the word without its "#", "yes" last); the loader sorts it.
// clang-format off
constexpr std::string_view kDefaultKeywords[] = {
    "#declare", "#default", "#else", "#end", "#if", "#ifdef", "#local", "#macro", "#range",
    "#select", "#undef", "#while", "#include", "a", "aa_level", "aa_threshold", "abs", "absorption",
    "accuracy", "acos", "acosh", "adaptive", "adc_bailout", "agate", "agate_turb", "all",
    "all_intersections", "alpha", "altitude", "always_sample", "ambient", "ambient_light", "angle",
    "aperture", "append", "arc_angle", "area_light", "array", "asc", "ascii", "asin", "asinh",
    "assumed_gamma", "atan", "atan2", "atanh", "autostop", "average", "b_spline", "background",
    "bezier_spline", "bicubic_patch", "black_hole", "blob", "blue", "blur_samples", "bounded_by",
    "box", "boxed", "bozo", "#break", "brick", "brick_size", "brightness", "brilliance", "bump_map",
    "bump_size", "bumps", "camera", "#case", "catmull_rom_spline", "caustics", "ceil", "cells",
    "charset", "checker", "chr", "circular", "clipped_by", "clock", "clock_delta", "clock_on",
    "collect", "color", "color_map", "colour", "colour_map", "component", "composite", "concat",
    "cone", "confidence", "conic_sweep", "conserve_energy", "contained_by", "control0", "control1",
    "coords", "cos", "cosh", "count", "crackle", "crand", "cube", "cubic", "cubic_spline",
    "cubic_wave", "cutaway_textures", "cylinder", "cylindrical", "#debug", "defined", "degrees",
    "density", "density_file", "density_map", "dents", "df3", "difference", "diffuse",
    "dimension_size", "dimensions", "direction", "disc", "dispersion", "dispersion_samples",
    "dist_exp", "distance", "div", "double_illuminate", "eccentricity", "emission", "#error",
    "error_bound", "evaluate", "exp", "expand_thresholds", "exponent", "exterior", "extinction",
    "face_indices", "facets", "fade_color", "fade_colour", "fade_distance", "fade_power", "falloff",
    "falloff_angle", "false", "fclose", "file_exists", "filter", "final_clock", "final_frame",
    "finish", "fisheye", "flatness", "flip", "floor", "focal_point", "fog", "fog_alt", "fog_offset",
    "fog_type", "fopen", "form", "frame_number", "frequency", "fresnel", "function", "gather",
    "gif", "global_lights", "global_settings", "gradient", "granite", "gray", "gray_threshold",
    "green", "h_angle", "height_field", "hexagon", "hf_gray_16", "hierarchy", "hollow",
    "hypercomplex", "iff", "#ifndef", "image_height", "image_map", "image_pattern", "image_width",
    "include", "initial_clock", "initial_frame", "inside", "int", "interior", "interior_texture",
    "internal", "interpolate", "intersection", "intervals", "inverse", "ior", "irid",
    "irid_wavelength", "isosurface", "jitter", "jpeg", "julia", "julia_fractal", "lambda", "lathe",
    "leopard", "light_group", "light_source", "linear_spline", "linear_sweep", "ln", "load_file",
    "location", "log", "look_at", "looks_like", "low_error_factor", "magnet", "major_radius",
    "mandel", "map_type", "marble", "material", "material_map", "matrix", "max", "max_extent",
    "max_gradient", "max_intersections", "max_iteration", "max_sample", "max_trace",
    "max_trace_level", "media", "media_attenuation", "media_interaction", "merge", "mesh", "mesh2",
    "metallic", "method", "metric", "min", "min_extent", "minimum_reuse", "mod", "mortar",
    "nearest_count", "no", "no_bump_scale", "no_image", "no_reflection", "no_shadow",
    "noise_generator", "normal", "normal_indices", "normal_map", "normal_vectors",
    "number_of_waves", "object", "octaves", "off", "offset", "omega", "omnimax", "on", "once",
    "onion", "open", "orient", "orientation", "orthographic", "panoramic", "parallel", "parametric",
    "pass_through", "pattern", "perspective", "pgm", "phase", "phong", "phong_size", "photons",
    "pi", "pigment", "pigment_map", "pigment_pattern", "planar", "plane", "png", "point_at", "poly",
    "poly_wave", "polygon", "pot", "pow", "ppm", "precision", "precompute", "pretrace_end",
    "pretrace_start", "prism", "projected_through", "pwr", "quadratic_spline", "quadric", "quartic",
    "quaternion", "quick_color", "quick_colour", "quilted", "radial", "radians", "radiosity",
    "radius", "rainbow", "ramp_wave", "rand", "range_divider", "ratio", "read", "reciprocal",
    "recursion_limit", "red", "reflection", "reflection_exponent", "refraction", "render", "repeat",
    "rgb", "rgbf", "rgbft", "rgbt", "right", "ripples", "rotate", "roughness", "samples",
    "save_file", "scale", "scallop_wave", "scattering", "seed", "shadowless", "sin", "sine_wave",
    "sinh", "size", "sky", "sky_sphere", "slice", "slope", "slope_map", "smooth", "smooth_triangle",
    "solid", "sor", "spacing", "specular", "sphere", "sphere_sweep", "spherical", "spiral1",
    "spiral2", "spline", "split_union", "spotlight", "spotted", "sqr", "sqrt", "statistics", "str",
    "strcmp", "strength", "strlen", "strlwr", "strupr", "sturm", "substr", "superellipsoid",
    "#switch", "sys", "t", "tan", "tanh", "target", "text", "texture", "texture_list",
    "texture_map", "tga", "thickness", "threshold", "tiff", "tightness", "tile2", "tiles",
    "tolerance", "toroidal", "torus", "trace", "transform", "translate", "transmit", "triangle",
    "triangle_wave", "true", "ttf", "turb_depth", "turbulence", "type", "u", "u_steps",
    "ultra_wide_angle", "union", "up", "use_alpha", "use_color", "use_colour", "use_index", "utf8",
    "uv_indices", "uv_mapping", "uv_vectors", "v", "v_angle", "v_steps", "val", "variance",
    "vaxis_rotate", "vcross", "vdot", "#version", "vertex_vectors", "vlength", "vnormalize",
    "vrotate", "vstr", "vturbulence", "warning", "warp", "water_level", "waves", "width", "wood",
    "wrinkles", "write", "x", "y", "z", "yes"
};
// clang-format on

}  // namespace

// Can be called again on the same object: SetKeywords replaces the list together with its index,
// so nothing of an earlier load stays behind. After a file with "abcdef", loading one with "ab"
// and "abcdefghij" leaves "abcdef" unknown. The operator list is not touched. A load must be over
// before other threads look words up in `lists`, since the lookups take no lock.
void LoadKeywords(wordlists::WordLists& lists) {
  // The argument is evaluated before SetKeywords is entered, so an error thrown while the file is
  // read or written leaves the old list and index in force. The order of the file's lines does not
  // matter: the defaults have "#break" between "bozo" and "brick", yet it comes first in the
  // loaded list, as "#" has a lower character code than letters and digits.
  lists.SetKeywords(wordlists::LoadListFile(kKeywordsFileName, CreateKeywordsFile));
}

// Does not look whether a file is there: called directly, it replaces the one it finds, edited
// words included. LoadKeywords passes it on as the step for a missing file, so an error raised
// here, as in a folder that cannot be written, comes out of LoadKeywords too.
void CreateKeywordsFile() {
  // The iterator pair hands the words over in the table's order, since sorting is left to the
  // load. Each word becomes a line of its own, so none may hold a line break. A change to the
  // table, even of its order alone, changes the file's bytes and with them the fingerprint that
  // the tests expect.
  platform::WriteProgramFile(kKeywordsFileName,
                             {std::begin(kDefaultKeywords), std::end(kDefaultKeywords)});
}

}  // namespace modKeywords
