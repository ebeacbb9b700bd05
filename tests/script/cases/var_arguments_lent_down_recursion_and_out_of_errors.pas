program p;
{ A routine that lends a variable of its own to itself: every level's
  variable comes back to the level that lent it. An error raised three
  calls deep, each call lending a variable, names every level it leaves;
  the variables of the program lent before it keep what they had, and the
  calls after it find their own values }

var s, t: Integer;

procedure Gather(var total: Integer; n: Integer);
var below: Integer;
begin
  total := total + n;
  if n > 0 then
  begin
    below := 100;
    Gather(below, n - 1);
    total := total + below;
  end;
end;

procedure Third(var x: Integer);
begin
  x := x + 1;
  Raise('third');
end;

procedure Second(var y: Integer);
var mine: Integer;
begin
  mine := y;
  Third(mine);
  y := mine;
end;

function First: Integer;
var v: Integer;
begin
  v := 1;
  Second(v);
  Result := v;
end;

procedure Split(var low, high: Integer; n: Integer);
var a, b: Integer;
begin
  if n = 0 then
  begin
    low := low + 1;
    high := high + 10;
  end
  else
  begin
    a := low;
    b := high;
    Split(a, b, n - 1);
    Split(b, a, n - 1);
    low := a;
    high := b;
  end;
end;

begin
  s := 0;
  Gather(s, 3);
  Print(s);
  Print(CallCatch('First'));
  t := 5;
  Gather(t, 0);
  Print(t);
  Gather(s, 1);
  Print(s);
  s := 1;
  t := 1000;
  Split(s, t, 2);
  Print(s);
  Print(t);
end.
