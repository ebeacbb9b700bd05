program p;
var i, k, s, t: Integer; f, g: Float; a, b: String;
begin
  k := 7;
  s := 0;
  t := 0;
  for i := 1 to 20 do
  begin
    s := (i mod k) + s;
    t := t + i mod k;
  end;
  Print(s);
  Print(s = t);
  s := 0;
  for i := 1 to 20 do s := (i mod 7) + s;
  Print(s);
  s := 0;
  for i := 1 to 4 do s := i * i + s;
  Print(s);
  s := 1;
  for i := 1 to 13 do s := (i + 0) * s;
  Print(s);
  Print(TypeOf(s));
  s := 2147483647;
  s := (k mod 4) + s;
  Print(s);
  Print(TypeOf(s));
  s := 5;
  s := (s * 2) + s;
  Print(s);
  s := 0;
  for i := 1 to 10 do
    if i mod 2 = 0 then s := (i div 2) + s;
  Print(s);
  s := 10;
  s := (k mod 4) - s;
  Print(s);
  s := 3;
  s := (k * 0.5) + s;
  Print(s);
  Print(TypeOf(s));
  f := 0.5;
  g := 0.5;
  for i := 1 to 10 do
  begin
    f := i * 0.25 + f;
    g := g + i * 0.25;
  end;
  Print(f);
  Print(f = g);
  f := 2;
  for i := 1 to 3 do f := (i * 0.5) * f;
  Print(f);
  a := 'z';
  for i := 1 to 3 do a := 'ab' + a;
  Print(a);
  b := 'q';
  a := 'z';
  a := b + 'c' + a;
  Print(a);
  a := 'z';
  for i := 1 to 2 do a := (b + b) + a;
  Print(a);
end.
