/* Constructive solid geometry:
   a box with a hole */
difference {
  box { -1, 1 }
  cylinder { -2*z, 2*z, 0.5 }
  rotate <0, clock*360, 0>  
}
#if (clock>1) #end
atan2(x,y) + mesh2
x//y
/*/ a
*/*
*//
