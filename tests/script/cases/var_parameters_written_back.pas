program p;
var a, b: Integer;

procedure AddTwo(var x: Integer; y: Integer);
begin
  x := x + 2;
  y := y + 100;
end;

procedure Swap(var l, r: Integer);
var t: Integer;
begin
  t := l;
  l := r;
  r := t;
end;

procedure Outer(var z: Integer);
begin
  AddTwo(z, 0);
end;

begin
  a := 1;
  b := 10;
  AddTwo(a, b);
  Print(a);
  Print(b);
  Swap(a, b);
  Print(a);
  Print(b);
  Outer(b);
  Print(b);
  Twice(a);
  Print(a);
end.
