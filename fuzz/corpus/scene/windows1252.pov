// café € “quoted” 
#declare A = 1 & 2; // &amp; <b> %VELTAGLT%strong%VELTAGGT%
