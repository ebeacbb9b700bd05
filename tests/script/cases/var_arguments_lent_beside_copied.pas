program p;
var g, h: String;
    n: Integer;

procedure Both(var a, b: String);
begin
  a := a + '1';
  b := b + '2';
end;

procedure Three(var a, b, c: String);
begin
  a := a + 'a';
  b := b + 'b';
  c := c + 'c';
end;

procedure Bump(var k: Integer; step: Integer);
begin
  k := k + step;
end;

{ Result cannot be lent, the local can: both come back. }
function ResultAndLocal: String;
var local: String;
begin
  Result := 'r';
  local := 'l';
  Both(Result, local);
  Result := Result + '/' + local;
end;

{ The caller's own var parameter goes on through the call, beside a lent local. }
procedure ParamAndLocal(var z: String);
var local: String;
begin
  local := 'l';
  Both(z, local);
  z := z + '/' + local;
end;

{ One variable named twice beside one named once. }
procedure TwiceAndOnce;
var s, t: String;
begin
  s := 's';
  t := 't';
  Three(s, t, s);
  Print(s);
  Print(t);
end;

{ A counter lent to the callee in a loop, beside a value argument. }
function Counted(times: Integer): Integer;
var k, i: Integer;
begin
  k := 0;
  for i := 1 to times do Bump(k, i);
  Result := k;
end;

{ A routine hands its own var parameter on to itself. }
procedure Deeper(var a: String; depth: Integer);
begin
  a := a + 'x';
  if depth > 0 then Deeper(a, depth - 1);
end;

{ Two var parameters handed on to the routine itself, swapped. }
procedure Swapped(var a, b: String; depth: Integer);
begin
  a := a + 'x';
  b := b + 'y';
  if depth > 0 then Swapped(b, a, depth - 1);
end;

begin
  Print(ResultAndLocal);
  h := 'z';
  ParamAndLocal(h);
  Print(h);
  TwiceAndOnce;
  n := 5;
  Bump(n, n);
  Print(n);
  Print(Counted(10));
  g := '';
  Deeper(g, 2);
  Print(g);
  g := 'a';
  h := 'b';
  Swapped(g, h, 2);
  Print(g);
  Print(h);
end.
