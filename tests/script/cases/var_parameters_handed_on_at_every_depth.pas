program p;
{ A var parameter handed on to another routine is the caller's variable
  all the way down, at any depth and in recursion, whatever its place among
  the arguments: every level sees what the levels below wrote. A value
  parameter handed on as a var argument changes only its own copy. A
  parameter named twice in one call, and Result handed on, are read and
  written back as variables named so are. An error raised below calls that
  lent their parameters names every level it leaves; Result keeps what it
  held before the call that raised, and the calls after it find their own
  values. }

procedure AddTo(var a: Integer; b: Integer);
begin
  a := a + b;
end;

procedure Outer(var a: Integer; b: Integer);
begin
  AddTo(a, b);
  AddTo(a, 1);
end;

procedure Deep(var a: Integer; depth: Integer);
begin
  if depth > 0 then Deep(a, depth - 1)
  else Outer(a, 100);
  a := a * 2;
end;

procedure Sum(var total: Integer; n: Integer);
begin
  if n > 0 then
  begin
    total := total + n;
    Sum(total, n - 1);
  end;
end;

procedure Hanoi(n, x, y, z: Integer; var moves: Integer);
begin
  if n > 0 then
  begin
    Hanoi(n - 1, x, z, y, moves);
    moves := moves + 1;
    Hanoi(n - 1, z, y, x, moves);
  end;
end;

procedure MinMax(x: Integer; var low, high: Integer);
begin
  if x < low then low := x;
  if x > high then high := x;
end;

procedure Scan(n, seed: Integer; var low, high: Integer);
var i: Integer;
begin
  for i := 1 to n do MinMax((i * seed) mod 101, low, high);
end;

procedure Copied(x: Integer);
begin
  AddTo(x, 5);
  Print(x);
end;

procedure Both(var p, q: String);
begin
  p := p + '1';
  q := q + '2';
end;

procedure PassTwice(var s: String);
begin
  Both(s, s);
end;

procedure PassSwapped(var s, t: String);
begin
  Both(t, s);
end;

function ResultTwice: String;
begin
  Result := 'r';
  PassSwapped(Result, Result);
end;

procedure Fail(var t: String);
begin
  t := t + '!';
  Raise('stop');
end;

procedure PassOnToFail(var t: String);
begin
  t := t + '+';
  Fail(t);
end;

function KeepsThroughTwo: String;
begin
  Result := 'kept';
  PassOnToFail(Result);
end;

function LosesThroughTwo: String;
var local: String;
begin
  local := 'own';
  Result := 'before';
  PassOnToFail(local);
  Result := local;
end;

var a, lo, hi: Integer; g, h: String;
begin
  a := 1;
  Outer(a, 10);
  Print(a);
  a := 5;
  Deep(a, 3);
  Print(a);
  a := 0;
  Sum(a, 100);
  Print(a);
  a := 0;
  Hanoi(10, 1, 2, 3, a);
  Print(a);
  a := 7;
  Hanoi(5, 1, 2, 3, a);
  Print(a);
  lo := 1000;
  hi := -1;
  Scan(200, 7, lo, hi);
  Print(lo);
  Print(hi);
  a := 1;
  Copied(a);
  Print(a);
  g := 'a';
  PassTwice(g);
  Print(g);
  g := 'g';
  h := 'h';
  PassSwapped(g, h);
  Print(g);
  Print(h);
  Print(ResultTwice);
  Print(CallCatch('KeepsThroughTwo'));
  Print(CallCatch('LosesThroughTwo'));
  a := 2;
  Outer(a, 3);
  Print(a);
end.
