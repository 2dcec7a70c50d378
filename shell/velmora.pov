// VELMORA sample scene: a glass ball resting on a chequered floor.
/* Press Convert in the window and open the page it writes: keywords,
   comments, strings, braces and operators each show in a colour of their own. */
#version 3.7;

#declare Ball_Radius = 1.25;
#declare Ball_Lift = Ball_Radius + 0.05;   // a little gap shows the shadow

global_settings { assumed_gamma 1.0 }

camera {
  location <0, 2.5, -6>
  look_at <0, Ball_Lift, 0>
  angle 45
}

light_source { <-4, 8, -5> color rgb <1, 1, 1> }

plane {
  y, 0
  pigment { checker color rgb <0.9, 0.9, 0.9> color rgb <0.2, 0.3, 0.5> }
}

sphere {
  <0, Ball_Lift, 0>, Ball_Radius
  texture {
    pigment { color rgbf <0.8, 0.95, 1, 0.9> }
    finish { phong 0.9 reflection 0.1 }
  }
  interior { ior 1.5 }
}

#if (Ball_Radius > 1)
  #debug "A large ball: /* not a comment */ inside a string.\n"
#end
