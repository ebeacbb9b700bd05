program p;
var s, t, i: Integer;
    w: String;

{ The first and the last parameter by reference, the middle one by value. }
procedure Outer3(var a: Integer; b: Integer; var c: Integer);
begin
  a := a + b;
  c := c - b;
end;

{ A text made for every call: a statement that calls it drops the text. }
function Wrapped(x: String): String;
begin
  Result := x + '<' + x + '>';
end;

{ The routine's own var parameter, not its own to lend, beside its local. }
procedure OnParam(var x: Integer; b: Integer);
var local: Integer;
begin
  local := 1000;
  Outer3(x, b, local);
  Print(x);
  Print(local);
  Outer3(local, b, x);
  Print(local);
end;

{ Calls itself without end through a var parameter. }
procedure Runaway(var x: Integer);
begin
  x := x + 1;
  Runaway(x);
end;

begin
  s := 0;
  t := 100;
  for i := 1 to 4 do Outer3(s, i, t);
  Print(s);
  Print(t);
  w := 'ab';
  for i := 1 to 3 do
  begin
    Wrapped(w);
    if i = 2 then Outer3(s, i, t);
  end;
  Print(s);
  Print(t);
  Print(w);
  OnParam(s, 5);
  Print(s);
  s := 0;
  Runaway(s);
  Print('not reached');
end.
