// UTF-8 with signature: Grüße → 😀
text { ttf "f.ttf" "éè" 0, 0 }
