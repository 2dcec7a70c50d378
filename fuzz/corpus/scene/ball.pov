// A glass ball on a checkered plane
#include "colors.inc"
#declare Ball = sphere { <0, 1, 0>, 0.5 }

camera { location <0, 2, -3> look_at <0, 1, 0> }
light_source { <2, 4, -3> color White }
plane { y, 0 pigment { checker color Black color White } }
object { Ball pigment { color rgbf <1, 1, 1, 0.9> } finish { reflection 0.2 } }
