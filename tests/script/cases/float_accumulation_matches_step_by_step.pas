program p;
var i: Integer; x, y, t: Float;
begin
  x := 0.5;
  y := 0.5;
  for i := 1 to 10 do
  begin
    x := x + i * 0.25;
    t := i * 0.25;
    y := y + t;
  end;
  Print(x);
  Print(x = y);
  x := 1;
  y := 1;
  for i := 1 to 5 do
  begin
    x := x - i / 4.0;
    t := i / 4.0;
    y := y - t;
  end;
  Print(x);
  Print(x = y);
  Print(TypeOf(x));
  x := 3;
  for i := 1 to 3 do x := x * (i * 0.5);
  Print(x);
  x := 3;
  for i := 1 to 3 do x := x / (i * 0.0);
  Print(x);
  Print(TypeOf(x));
  x := 2;
  for i := 1 to 2 do x := x + i / 0.0;
  Print(x);
  Print(TypeOf(x));
  x := 'a';
  for i := 1 to 2 do x := x + i * 0.5;
end.
